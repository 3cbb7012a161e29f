#pragma once

#include "platform/AtomicFile.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexelto {

// Brings finished files to disk ahead of their turn, several at once: a file
// system joins syncs that wait together into one journal commit, where one
// after the other each would pay for its own. The run's ordered commit then
// finds its file synced. The threads mostly wait for the disk.
class DiskSyncer {
public:
    // As many threads as the system grants, up to threads; with none, each
    // file is synced by its commit.
    explicit DiskSyncer(unsigned threads);
    // Files still waiting are left to their commits.
    ~DiskSyncer();
    DiskSyncer(const DiskSyncer&) = delete;
    DiskSyncer& operator=(const DiskSyncer&) = delete;

    void post(std::shared_ptr<StagedFile> file);

private:
    void syncLoop();

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::shared_ptr<StagedFile>> m_waiting;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace vexelto
