/*
 * Tells whether a folder's entry is marked hidden or system by its file attributes.
 */
#include "platform/HiddenEntries.h"

#include "platform/NativePath.h"
#include "platform/windows/WindowsFiles.h"

namespace vexelto {

bool IsHiddenEntry(const std::string& folder, const std::string& name)
{
    const DWORD attributes = GetFileAttributesW(windows::ApiPath(JoinedPath(folder, name)).c_str());
    // An entry whose attributes cannot be read counts as visible.
    return attributes != INVALID_FILE_ATTRIBUTES
           && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

} // namespace vexelto
