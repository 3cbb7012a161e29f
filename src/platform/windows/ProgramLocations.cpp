#include "platform/ProgramLocations.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

namespace vexelto {

QString RunningExecutablePath()
{
    // The path may be longer than MAX_PATH: grow until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (buffer.size() <= 32768) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return QString();
        if (length < buffer.size())
            return FromWide(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
    return QString();
}

QString SpecialFolderPath(int csidl)
{
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list)
        return QString();
    // Room for a long path, not only MAX_PATH.
    std::vector<wchar_t> path(32768);
    const bool found = ::SHGetPathFromIDListEx(list, path.data(), DWORD(path.size()), GPFIDL_DEFAULT);
    ::CoTaskMemFree(list);
    return found ? FromWide(path.data()) : QString();
}

} // namespace vexelto
