#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vexelto {

// The paths of a file list, as the file system's bytes: one per line, or each
// ending with a NUL byte (as find -print0 writes them). Empty items are left
// out; nothing else is changed, since blanks may belong to a name.
std::vector<std::string> SplitFileList(const QByteArray& text, bool nullSeparated);

// The whole content of path, "-" meaning standard input; empty when it cannot
// be read.
std::optional<QByteArray> ReadFileListText(const QString& path);

} // namespace vexelto
