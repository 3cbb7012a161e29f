#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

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

} // namespace vexelto
