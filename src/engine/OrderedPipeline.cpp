/*
 * Runs a fixed number of indexed jobs on worker threads and hands their outcomes back in index
 * order under a byte budget. All shared counters sit behind one mutex and one condition variable.
 * Each worker claims the next index, reserves that job's estimated peak in strict index order,
 * runs it, then shrinks the reservation to the bytes its outcome still holds. The caller
 * alternates take and release for 0, 1, 2, …, and release returns those bytes to the budget.
 */
#include "engine/OrderedPipeline.h"

#include "localization/Translation.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

namespace vexelto {

namespace {
// How often waits look at the cancel flag, which nobody can notify from a
// signal handler.
constexpr std::chrono::milliseconds cancelPoll{50};
} // namespace

OrderedPipeline::OrderedPipeline(std::size_t count, unsigned workers, std::uint64_t budget,
                                 Estimate estimate, Work work, const std::atomic<bool>& cancel,
                                 unsigned lookaheadPerWorker)
    : m_count(count), m_budget(budget), m_estimate(std::move(estimate)), m_work(std::move(work)),
      m_cancel(cancel), m_lookaheadPerWorker(std::max(lookaheadPerWorker, 1u)), m_held(count, 0), m_outcomes(count)
{
    // At least one thread and never more than the jobs: 8 workers for 3 jobs start 3 threads, and
    // a count of 0 still starts one.
    const std::size_t threads = std::min<std::size_t>(std::max(workers, 1u), std::max<std::size_t>(count, 1));
    m_lookahead = m_lookaheadPerWorker * threads;
    m_threads.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            m_threads.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            // The system grants fewer threads than asked for (a process or
            // address-space limit): run with those there are.
            if (m_threads.empty())
                throw;
            break;
        }
    }
    // Recomputed under the lock from the threads actually started, because workers already running
    // read it in mayReserve.
    std::lock_guard lock(m_mutex);
    m_lookahead = m_lookaheadPerWorker * m_threads.size();
}

OrderedPipeline::~OrderedPipeline()
{
    // Stopping first wakes workers blocked in a wait so that join returns; jobs still running
    // finish and their outcomes are dropped.
    stop();
    for (std::thread& t : m_threads)
        t.join();
}

bool OrderedPipeline::halted() const
{
    return m_stopped || m_cancel.load(std::memory_order_relaxed);
}

bool OrderedPipeline::mayReserve(std::size_t index, std::uint64_t need) const
{
    // Only the job whose turn it is may reserve, and only while it is fewer than m_lookahead ahead
    // of the caller: with a lookahead of 4 and m_nextTake 2, index 6 waits.
    if (m_reserveTurn != index || index >= m_nextTake + m_lookahead)
        return false;
    // With nothing reserved any size is granted, so an estimate above the budget still runs alone;
    // otherwise need must fit in what is left, written as a subtraction so it cannot overflow.
    return m_reserved == 0 || (m_reserved <= m_budget && need <= m_budget - m_reserved);
}

void OrderedPipeline::workerLoop()
{
    for (;;) {
        std::size_t index;
        {
            std::lock_guard lock(m_mutex);
            if (halted() || m_nextJob >= m_count)
                return;
            index = m_nextJob++;
        }

        std::uint64_t need = 0;
        try {
            need = m_estimate(index);
        } catch (...) {
            need = 0; // the work itself reports what is wrong with the file
        }

        {
            std::unique_lock lock(m_mutex);
            while (!halted() && !mayReserve(index, need))
                m_changed.wait_for(lock, cancelPoll);
            if (halted())
                return;
            m_reserved += need;
            m_held[index] = need;
            m_peak = std::max(m_peak, m_reserved);
            // Advancing the turn lets the next index try its reservation; the notify below wakes
            // it.
            ++m_reserveTurn;
        }
        m_changed.notify_all();

        JobOutcome outcome;
        try {
            outcome = m_work(index);
        } catch (const std::bad_alloc&) {
            outcome.kind = JobOutcome::Kind::Failed;
            outcome.message = _("out of memory");
        } catch (const std::exception& e) {
            outcome.kind = JobOutcome::Kind::Failed;
            outcome.message = QString::fromUtf8(e.what());
        } catch (...) {
            // Whatever a work item throws ends as its own failure, never in
            // std::terminate on a worker thread.
            outcome.kind = JobOutcome::Kind::Failed;
            outcome.message = _("unexpected error");
        }

        {
            std::lock_guard lock(m_mutex);
            const std::uint64_t holds = outcome.heldBytes;
            // An estimate of 100 whose outcome holds 30 lowers m_reserved by 70; holding more than
            // estimated raises it.
            m_reserved = m_reserved - m_held[index] + holds;
            m_held[index] = holds;
            m_peak = std::max(m_peak, m_reserved);
            m_outcomes[index] = std::move(outcome);
        }
        m_changed.notify_all();
    }
}

std::optional<JobOutcome> OrderedPipeline::take(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    // An outcome still held could keep the next job from its reservation for
    // ever: a missing release() would hang the run instead of failing.
    if (index != m_nextTake || m_awaitingRelease)
        throw std::logic_error("OrderedPipeline: take(i + 1) before release(i), or out of order");
    while (!halted() && !m_outcomes[index])
        m_changed.wait_for(lock, cancelPoll);
    // A stop or cancel wins even over an outcome that is already ready.
    if (halted())
        return std::nullopt;
    std::optional<JobOutcome> outcome = std::move(m_outcomes[index]);
    m_outcomes[index].reset();
    m_nextTake = index + 1;
    // Blocks the next take until this outcome is released, so a forgotten release throws instead
    // of hanging.
    m_awaitingRelease = true;
    lock.unlock();
    m_changed.notify_all();
    return outcome;
}

void OrderedPipeline::release(std::size_t index)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_awaitingRelease || index + 1 != m_nextTake)
            throw std::logic_error("OrderedPipeline: release(i) of an outcome not just taken");
        m_awaitingRelease = false;
        m_reserved -= m_held[index];
        m_held[index] = 0;
    }
    m_changed.notify_all();
}

void OrderedPipeline::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

std::uint64_t OrderedPipeline::peakReserved() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

} // namespace vexelto
