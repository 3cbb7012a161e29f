#include "platform/CommandLine.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace vexelto {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // argv went through the ANSI code page, which loses every character it
    // lacks: the command line the system keeps is UTF-16.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(Wtf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

} // namespace vexelto
