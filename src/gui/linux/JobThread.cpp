#include "gui/JobThread.h"

#include <thread>

namespace vexelto {

// A new thread a job: it starts with the credentials of the thread that asks
// for it, which a job reading folders as the user relies on.
void RunOnJobThread(std::function<void()> body, void (*ended)())
{
    std::thread([body = std::move(body), ended]() mutable {
        body();
        body = nullptr; // what it holds goes before the job counts as ended
        ended();
    }).detach();
}

} // namespace vexelto
