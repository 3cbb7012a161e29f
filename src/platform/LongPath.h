#pragma once

#include "platform/Descriptors.h"

#include <string>

namespace vexelto {

// The folder at path (links followed), opened to be reached again (O_PATH),
// however long the path: Linux refuses a path of PATH_MAX bytes or more
// whole, so its leading folders are opened a stretch at a time (see
// linux/PathAt.h); Windows takes any length behind "\\?\". Nothing, errno
// set, when it cannot be opened as a folder.
UniqueHandle OpenFolderPath(const std::string& path);

} // namespace vexelto
