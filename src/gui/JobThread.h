#pragma once

// The thread a background job runs on, as each system wants it. Internal.

#include <functional>

namespace vexelto {

// Runs body on a thread of its own, then ended() once body and what it holds
// are gone. Throws std::system_error when no thread is to be had.
void RunOnJobThread(std::function<void()> body, void (*ended)());

} // namespace vexelto
