/*
 * Helper threads sync staged files to disk before their turn to commit. post() queues a file under
 * the mutex and wakes one thread, syncLoop() takes files oldest first, and the destructor raises
 * the stop flag, drops the queue and joins.
 */
#include "engine/DiskSyncer.h"

#include <system_error>

namespace vexelto {

DiskSyncer::DiskSyncer(unsigned threads)
{
    for (unsigned t = 0; t < threads; ++t) {
        try {
            m_threads.emplace_back([this] { syncLoop(); });
        } catch (const std::system_error&) {
            break; // fewer helpers: the commits sync what they do not
        }
    }
}

DiskSyncer::~DiskSyncer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_posted.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void DiskSyncer::post(std::shared_ptr<StagedFile> file)
{
    // With no threads, nothing would ever take a queued file, so it is not queued and its commit
    // syncs it.
    if (m_threads.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(file));
    }
    m_posted.notify_one();
}

void DiskSyncer::syncLoop()
{
    for (;;) {
        std::shared_ptr<StagedFile> file;
        {
            std::unique_lock lock(m_mutex);
            m_posted.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            // Stopping wins over waiting files, so the destructor's join never waits for a queue
            // to drain.
            if (m_stopping)
                return;
            file = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        file->syncData(); // a failure is reported by the file's commit
    }
}

} // namespace vexelto
