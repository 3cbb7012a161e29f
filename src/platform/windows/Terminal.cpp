#include "platform/Terminal.h"

#include <QString>

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace vexelto {

namespace {

HANDLE HandleOf(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

// A console, not a pipe, a file or the NUL device (which the C library
// takes for a terminal too).
bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR
           && ::GetConsoleMode(handle, &mode);
}

// The text as characters, in pieces small enough for every console; a piece
// never ends inside a surrogate pair.
void WriteToConsole(HANDLE console, const QString& text)
{
    constexpr qsizetype kPiece = 8192;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPiece, text.size() - at);
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
            --length;
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.utf16() + at, DWORD(length), &written, nullptr) || written == 0)
            return;
        at += qsizetype(written);
    }
}

std::atomic<void (*)()> g_onInterrupt{nullptr};
std::atomic<bool> g_interruptedOnce{false};
// Set while no guard lives: the console closing waits for it (see below).
HANDLE g_guardEnded = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);

BOOL WINAPI HandleConsoleEvent(DWORD event)
{
    void (*onInterrupt)() = g_onInterrupt.load();
    if (!onInterrupt)
        return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // A second one goes on to the default handler, which ends the program.
        if (g_interruptedOnce.exchange(true))
            return FALSE;
        onInterrupt();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the process once this returns (or after its
        // timeout): meanwhile the run finishes or drops the images in work.
        onInterrupt();
        ::WaitForSingleObject(g_guardEnded, INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void UseStartingConsole()
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE)
        return; // a console of its own, or output redirected
    // Started from the desktop there is none, and nothing to write to.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The C streams follow; one that cannot stays silent, as it was.
    (void)std::freopen("CONOUT$", "w", stdout);
    (void)std::freopen("CONOUT$", "w", stderr);
}

bool IsTerminal(std::FILE* stream)
{
    return IsConsole(HandleOf(stream));
}

int TerminalWidth(std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(HandleOf(stream), &info)) {
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width > 0)
            return width;
    }
    return 80;
}

void WriteOut(std::FILE* stream, std::string_view bytes)
{
    const HANDLE handle = HandleOf(stream);
    if (IsConsole(handle)) {
        std::fflush(stream);
        WriteToConsole(handle, QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    // Bytes as they are: no CR added before each LF, no code page.
    ::_setmode(::_fileno(stream), _O_BINARY);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::string LineEraser(std::FILE* stream)
{
    // Not every console reads escape sequences: blanks over the line.
    return "\r" + std::string(std::size_t(std::max(0, TerminalWidth(stream) - 1)), ' ') + "\r";
}

InterruptGuard::InterruptGuard(void (*onInterrupt)())
{
    g_interruptedOnce.store(false);
    g_onInterrupt.store(onInterrupt);
    ::ResetEvent(g_guardEnded);
    ::SetConsoleCtrlHandler(HandleConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard()
{
    g_onInterrupt.store(nullptr);
    // Before the handler goes: the system calls handlers under the lock that
    // removing one takes, so a handler still waiting would never return.
    ::SetEvent(g_guardEnded);
    ::SetConsoleCtrlHandler(HandleConsoleEvent, FALSE);
}

} // namespace vexelto
