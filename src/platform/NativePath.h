#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

namespace vexelto {

// The run keeps each path as the file system's bytes, which on Linux need not
// be valid UTF-8, and shows it as text with replacement characters for bytes
// that are not. The text is for people only: it may no longer name the file.
inline QString DisplayPath(const std::string& native)
{
    return QFile::decodeName(QByteArray::fromStdString(native));
}

inline std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Text that keeps every byte of a path, for messages that must be printed
// exactly (vexelto-cli): each byte that is not part of valid UTF-8 becomes
// one of the lone surrogates U+DC80..U+DCFF, as Python's "surrogateescape"
// decodes. ExactBytes gives the same bytes back; DisplayText shows the text
// to people the way DisplayPath does.
QString ExactText(const std::string& bytes);
std::string ExactBytes(const QString& text);
QString DisplayText(const QString& exact);
// The byte that unit, a lone surrogate of an exact text, stands for; -1 for
// any other unit.
int EscapedByte(QChar unit);

// path made absolute from currentFolder (when it is relative and
// currentFolder is known) and cleaned the way QDir::cleanPath cleans text:
// no "." parts, no repeated "/", each ".." taking away the part before it.
// Works on the file system's bytes, which need not be valid UTF-8.
std::string AbsoluteCleanPath(const std::string& path, const std::string& currentFolder);

// The parts of path between its "/", without empty and "." ones; ".." stays.
std::vector<std::string> PathParts(const std::string& path);

// name in folder: "folder/name", with no "/" doubled; the other one when
// either is empty.
std::string JoinedPath(const std::string& folder, const std::string& name);

// The folder part of path: everything before its last "/" ("/" for a file
// in the root, "." for a bare name).
std::string FolderOf(const std::string& path);

// The name part of path: everything after its last "/".
std::string NameOf(const std::string& path);

// The first bytes of name, at most `bytes` of them, not cut inside a UTF-8
// character (a name that is not UTF-8 may lose a few bytes more).
std::string NameStart(const std::string& name, std::size_t bytes);

} // namespace vexelto
