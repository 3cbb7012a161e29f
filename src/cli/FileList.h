#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexelto {

// The paths of a file list, as the file system's bytes: one per line, or each
// ending with a NUL byte (as find -print0 writes them). Empty items are left
// out; nothing else is changed, since blanks may belong to a name. A list
// whose every line break is CR LF (written on Windows) loses those CRs; a CR
// anywhere else stays, as part of a name.
std::vector<std::string> SplitFileList(const std::string& text, bool nullSeparated);

// The whole content of path (the file system's bytes), "-" meaning standard
// input; nothing when it cannot be read.
std::optional<std::string> ReadFileListText(const std::string& path);

} // namespace vexelto
