#include "platform/LongPath.h"

namespace vexelto {

UniqueHandle OpenFolderPath(const std::string& path)
{
    // Behind "\\?\" a path has no length limit short of 32,767 units.
    return OpenFolderAt(kNoHandle, path, FolderUse::Reach, Links::Follow);
}

} // namespace vexelto
