#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vexelto {

// True when stream is a terminal (on Windows: a console, not a pipe, a file
// or the NUL device).
bool IsTerminal(std::FILE* stream);
// Columns of the terminal behind stream; 80 when it cannot be told.
int TerminalWidth(std::FILE* stream);

// Writes UTF-8 text, or raw bytes, to stream and flushes it. A Windows
// console gets the text as characters; pipes and files get the bytes as
// they are (no line-end translation), on every system.
void WriteOut(std::FILE* stream, std::string_view bytes);

// A window program started from a console without its output redirected
// writes to that console: on Windows such a program has no console of its
// own and its output would go nowhere. Nothing on Linux, where it has the
// terminal it was started from.
void UseStartingConsole();

// What takes the cursor back to the start of the terminal's line and blanks
// the line, so that a progress line can be drawn again in place.
std::string LineEraser(std::FILE* stream);

// Calls onInterrupt from the first interrupt for as long as the object lives:
// SIGINT or SIGTERM on Linux; Ctrl-C, Ctrl-Break or the console closing on
// Windows. A repeated Ctrl-C (or signal) then has its default effect and ends
// the program. onInterrupt may run inside a signal handler: it may only set
// atomic flags.
class InterruptGuard {
public:
    explicit InterruptGuard(void (*onInterrupt)());
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

} // namespace vexelto
