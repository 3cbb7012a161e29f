#include "platform/CommandLine.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace vexelto {

namespace {

// An argument as the C runtime put it into argv: through the ANSI code page.
std::string AnsiOf(const wchar_t* argument)
{
    const int size = ::WideCharToMultiByte(CP_ACP, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string ansi(std::size_t(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, argument, -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(std::size_t(size) - 1);
    return ansi;
}

} // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // argv went through the ANSI code page, which loses every character it
    // lacks: the command line the system keeps is UTF-16.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    // Qt's application object takes its own options (-style ...) out of argv:
    // then only the arguments still there count, matched in order.
    const bool taken = count != argc;
    std::vector<std::string> arguments;
    arguments.reserve(std::size_t(argc));
    for (int i = 0, next = 0; i < count && next < argc; ++i) {
        if (taken && AnsiOf(wide[i]) != argv[next])
            continue;
        arguments.push_back(Wtf8FromWide(wide[i]));
        ++next;
    }
    ::LocalFree(wide);
    return arguments;
}

} // namespace vexelto
