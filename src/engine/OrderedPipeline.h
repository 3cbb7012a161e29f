#pragma once

#include "platform/AtomicFile.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexelto {

// What a worker made of one item of the list.
struct JobOutcome {
    enum class Kind { Ready, Skipped, Failed };
    Kind kind = Kind::Failed;
    std::shared_ptr<StagedFile> file; // Ready: the finished file, not yet in place
    std::uint64_t heldBytes = 0;      // memory the outcome holds until it is released
    int reason = 0;                   // Skipped: the caller's reason code
    QString message;                  // Failed: text naming the file and the defect
};

// Runs jobs 0..count-1 on a pool of threads and hands the outcomes out strictly
// in index order. Before a job starts it reserves its estimated peak bytes from
// a budget; once done its reservation shrinks to the bytes it holds, and the
// caller releases them after it has used the outcome. Reservations are granted
// in index order, and a job may always start when nothing else is held, so the
// next outcome the caller waits for can never be starved by later ones. Jobs
// also run at most a few per worker ahead of the caller, so a slow caller (a
// slow disk) does not make finished files pile up to the whole budget. Whatever a
// job throws becomes its Failed outcome.
class OrderedPipeline {
public:
    using Estimate = std::function<std::uint64_t(std::size_t index)>;
    using Work = std::function<JobOutcome(std::size_t index)>;

    // cancel is polled while waiting, so it may be set from a signal handler.
    // Runs on as many of the workers as the system grants; throws
    // std::system_error when it grants not even one thread. Jobs run at most
    // lookaheadPerWorker per worker ahead of the caller (at least one).
    OrderedPipeline(std::size_t count, unsigned workers, std::uint64_t budget, Estimate estimate,
                    Work work, const std::atomic<bool>& cancel, unsigned lookaheadPerWorker = 2);
    ~OrderedPipeline();
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // Waits for the outcome of index. Call take(0), release(0), take(1),
    // release(1), … in this order: until release(i) the outcome of i still
    // counts against the budget, so take(i + 1) could wait for it for ever.
    // Throws std::logic_error when called out of this order. Empty when the
    // pipeline was stopped or cancelled first.
    std::optional<JobOutcome> take(std::size_t index);
    // Returns the bytes of the outcome just taken to the budget.
    void release(std::size_t index);
    // No further job starts; jobs already running finish and are dropped.
    void stop();

    // Largest number of bytes reserved at one time.
    std::uint64_t peakReserved() const;

private:
    void workerLoop();
    bool halted() const;
    bool mayReserve(std::size_t index, std::uint64_t need) const;

    const std::size_t m_count;
    const std::uint64_t m_budget;
    Estimate m_estimate;
    Work m_work;
    const std::atomic<bool>& m_cancel;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
    std::size_t m_nextJob = 0;
    std::size_t m_reserveTurn = 0;
    std::size_t m_nextTake = 0;
    bool m_awaitingRelease = false;
    const std::size_t m_lookaheadPerWorker;
    std::size_t m_lookahead = 1;
    std::uint64_t m_reserved = 0;
    std::uint64_t m_peak = 0;
    std::vector<std::uint64_t> m_held;
    std::vector<std::optional<JobOutcome>> m_outcomes;
    std::vector<std::thread> m_threads;
};

} // namespace vexelto
