#include "platform/Terminal.h"

#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vexelto {

namespace {
void (*g_onInterrupt)() = nullptr;

extern "C" void HandleInterrupt(int)
{
    if (g_onInterrupt)
        g_onInterrupt();
}

struct sigaction g_oldInt, g_oldTerm;
} // namespace

void UseStartingConsole() {}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

int TerminalWidth(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void WriteOut(std::FILE* stream, std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::string LineEraser(std::FILE*)
{
    return "\r\x1b[K";
}

InterruptGuard::InterruptGuard(void (*onInterrupt)())
{
    g_onInterrupt = onInterrupt;
    struct sigaction action{};
    action.sa_handler = HandleInterrupt;
    // Once only: the first interrupt stops the run between files, a second
    // one ends the program at once even while a file hangs. Interrupted
    // writes to the terminal or a pipe are resumed.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &g_oldInt);
    ::sigaction(SIGTERM, &action, &g_oldTerm);
}

InterruptGuard::~InterruptGuard()
{
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_onInterrupt = nullptr;
}

} // namespace vexelto
