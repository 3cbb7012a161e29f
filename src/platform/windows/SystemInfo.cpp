#include "platform/SystemInfo.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <array>
#include <vector>

namespace vexelto {

QString CurrentUserName()
{
    std::array<wchar_t, 1024> name{};
    DWORD size = DWORD(name.size());
    return ::GetUserNameW(name.data(), &size) ? FromWide(name.data()) : QString();
}

QString CurrentComputerName()
{
    std::array<wchar_t, 1024> name{};
    DWORD size = DWORD(name.size());
    return ::GetComputerNameW(name.data(), &size) ? FromWide(name.data()) : QString();
}

QString SystemFolder()
{
    std::array<wchar_t, MAX_PATH + 1> folder{};
    const UINT length = ::GetWindowsDirectoryW(folder.data(), UINT(folder.size()));
    return length > 0 && length < folder.size() ? FromWide(folder.data()) : QString();
}

QString ExpandEnvironmentVariables(const QString& text)
{
    const std::wstring source = text.toStdWString();
    std::vector<wchar_t> expanded(source.size() + 256);
    // The answer counts the closing zero; a larger one asks for more room.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD needed = ::ExpandEnvironmentStringsW(source.c_str(), expanded.data(), DWORD(expanded.size()));
        if (needed == 0)
            break;
        if (needed <= expanded.size())
            return FromWide(expanded.data());
        expanded.resize(needed);
    }
    return text; // nothing to expand it with: as written, like an unset name
}

} // namespace vexelto
