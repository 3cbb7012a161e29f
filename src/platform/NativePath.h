#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace vexelto {

// The run keeps each path as the file system's bytes: on Linux they need
// not be valid UTF-8; on Windows they are the UTF-16 name in WTF-8 (UTF-8
// that also holds the lone surrogates NTFS allows in names) with "/"
// between the parts, as Qt keeps paths; "\\" is read as "/" where a path
// comes in. DisplayPath shows such a path as text, with replacement
// characters for bytes that are not UTF-8; the text is for people only: on
// Linux it may no longer name the file. NativePath is the other way round.
QString DisplayPath(const std::string& native);
std::string NativePath(const QString& path);

// WTF-8: the UTF-16 units as UTF-8, a lone surrogate as the three bytes it
// would take if it were a character (so any Windows name survives), and
// back. Bytes that are not WTF-8 come back as U+FFFD.
std::string Wtf8FromUtf16(std::u16string_view units);
std::u16string Utf16FromWtf8(std::string_view bytes);

// Text that keeps every byte of a path, for messages that must be printed
// exactly (vexelto-cli): each byte that is not part of valid UTF-8 becomes
// one of the lone surrogates U+DC80..U+DCFF, as Python's "surrogateescape"
// decodes. ExactBytes gives the same bytes back (on Windows reading "\\" as
// "/", as NativePath does); DisplayText shows the text to people the way
// DisplayPath does.
QString ExactText(const std::string& bytes);
std::string ExactBytes(const QString& text);
QString DisplayText(const QString& exact);
// The byte that unit, a lone surrogate of an exact text, stands for; -1 for
// any other unit.
int EscapedByte(QChar unit);

// path made absolute from currentFolder (when it is relative and
// currentFolder is known) and cleaned the way QDir::cleanPath cleans text:
// no "." parts, no repeated "/", each ".." taking away the part before it,
// never the root. Works on the file system's bytes, which need not be valid
// UTF-8. On Windows the root is a drive ("C:/"), a share
// ("//server/share/") or a "//?/" path; "/x" lies on currentFolder's drive
// and "D:x" in currentFolder when that is on D:, else in D:'s root.
std::string AbsoluteCleanPath(const std::string& path, const std::string& currentFolder);

// Whether path starts at a root of its own ("/"; on Windows also a drive,
// "C:" included, a share or a "//?/" path) rather than below a folder.
bool HasRoot(const std::string& path);

// The parts of path between its "/", without empty and "." ones; ".." stays.
std::vector<std::string> PathParts(const std::string& path);

// name in folder: "folder/name", with no "/" doubled; the other one when
// either is empty.
std::string JoinedPath(const std::string& folder, const std::string& name);

// The folder part of path: everything before its last "/" ("/" for a file
// in the root, "." for a bare name; on Windows "C:/" for a file in a drive's
// root).
std::string FolderOf(const std::string& path);

// The name part of path: everything after its last "/".
std::string NameOf(const std::string& path);

// The first bytes of name, at most `bytes` of them, not cut inside a UTF-8
// character (a name that is not UTF-8 may lose a few bytes more).
std::string NameStart(const std::string& name, std::size_t bytes);

} // namespace vexelto
