#pragma once

#include <string>

namespace vexelto {

// path made absolute from currentFolder (when it is relative and
// currentFolder is known) and cleaned the way QDir::cleanPath cleans text:
// no "." parts, no repeated "/", each ".." taking away the part before it.
// Works on the file system's bytes, which need not be valid UTF-8.
std::string AbsoluteCleanPath(const std::string& path, const std::string& currentFolder);

// The folder part of path: everything before its last "/" ("/" for a file
// in the root, "." for a bare name).
std::string FolderOf(const std::string& path);

} // namespace vexelto
