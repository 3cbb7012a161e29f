/*
 * Lets a test make a step of the atomic writer fail or race. A ScopedFileFault claims one global
 * slot for as long as it lives. InjectedFileFault is asked before each step: it reads that slot,
 * counts the calls whose step and path ending match, and, on the chosen call, runs the action or
 * returns the error.
 */
#include "platform/FileFaults.h"

#include <stdexcept>

namespace vexelto {

namespace {
std::atomic<ScopedFileFault*> g_fault{nullptr};
} // namespace

ScopedFileFault::ScopedFileFault(FileStep step, int nth, int error, std::string pathEnding)
    : ScopedFileFault(step, nth, error, {}, std::move(pathEnding))
{
}

ScopedFileFault::ScopedFileFault(FileStep step, int nth, std::function<void()> action, std::string pathEnding)
    : ScopedFileFault(step, nth, 0, std::move(action), std::move(pathEnding))
{
}

ScopedFileFault::ScopedFileFault(FileStep step, int nth, int error, std::function<void()> action,
                                 std::string pathEnding)
    : m_step(step), m_nth(nth), m_error(error), m_action(std::move(action)), m_pathEnding(std::move(pathEnding))
{
    ScopedFileFault* none = nullptr;
    // The slot is taken only while it is empty; a second live fault throws instead of replacing
    // the first.
    if (!g_fault.compare_exchange_strong(none, this))
        throw std::logic_error("ScopedFileFault: another fault is already set");
}

ScopedFileFault::~ScopedFileFault()
{
    g_fault.store(nullptr);
}

int InjectedFileFault(FileStep step, const std::string& path)
{
    ScopedFileFault* fault = g_fault.load(std::memory_order_acquire);
    if (fault == nullptr || fault->m_step != step || !path.ends_with(fault->m_pathEnding))
        return 0;
    // fetch_add returns the previous count, so the first matching call is 1; with nth 3, only the
    // third matching call fails.
    const int call = fault->m_calls.fetch_add(1) + 1;
    if (fault->m_nth != ScopedFileFault::kEveryCall && call != fault->m_nth)
        return 0;
    // In the action form the error is 0, so the call goes through once the action has run.
    if (fault->m_action)
        fault->m_action();
    return fault->m_error;
}

} // namespace vexelto
