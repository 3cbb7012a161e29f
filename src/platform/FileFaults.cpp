#include "platform/FileFaults.h"

#include <stdexcept>

namespace vexelto {

namespace {
std::atomic<ScopedFileFault*> g_fault{nullptr};
} // namespace

ScopedFileFault::ScopedFileFault(FileStep step, int nth, int error, std::string pathEnding)
    : m_step(step), m_nth(nth), m_error(error), m_pathEnding(std::move(pathEnding))
{
    ScopedFileFault* none = nullptr;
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
    return fault->m_calls.fetch_add(1) + 1 == fault->m_nth ? fault->m_error : 0;
}

} // namespace vexelto
