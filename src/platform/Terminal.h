#pragma once

#include <cstdio>
#include <functional>

namespace vexelto {

bool IsTerminal(std::FILE* stream);
// Columns of the terminal behind stream; 80 when it cannot be told.
int TerminalWidth(std::FILE* stream);

// Calls onInterrupt from the first SIGINT or SIGTERM for as long as the object
// lives; a repeated signal then has its default effect and ends the program.
// onInterrupt runs inside a signal handler: it may only set atomic flags.
class InterruptGuard {
public:
    explicit InterruptGuard(void (*onInterrupt)());
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

} // namespace vexelto
