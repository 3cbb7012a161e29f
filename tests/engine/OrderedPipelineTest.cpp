/*
 * Tests OrderedPipeline, which runs numbered jobs on worker threads and hands their outcomes back
 * to the caller strictly by index through take and release. Each job's estimate is reserved
 * against a byte budget. The tests drive it with small lambdas: an estimate function, a work
 * function that returns a JobOutcome, and a shared cancel flag. They check ordering under random
 * finish times, the budget and how far workers run ahead, an over-budget job running alone, errors
 * turned into Failed outcomes, refused out-of-turn takes, halting by flag or stop(), and running
 * under a per-user process limit.
 */
#include "engine/OrderedPipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using vexelto::JobOutcome;
using vexelto::OrderedPipeline;

namespace {

// An outcome that holds bytes of memory and tells which job made it.
JobOutcome Ready(std::size_t bytes, int job)
{
    JobOutcome outcome;
    outcome.kind = JobOutcome::Kind::Ready;
    outcome.heldBytes = bytes;
    outcome.reason = job;
    return outcome;
}

void Jitter(std::size_t seed)
{
    // Sleeps up to 2999 microseconds so jobs finish out of index order; seed 1 gives 7919 % 3000 =
    // 1919 µs.
    std::this_thread::sleep_for(std::chrono::microseconds((seed * 7919) % 3000));
}

TEST(OrderedPipeline, HandsOutcomesOutInIndexOrderWithinTheBudget)
{
    constexpr std::size_t count = 60;
    constexpr std::uint64_t budget = 1000;
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> mostAhead{0};
    OrderedPipeline pipeline(
        count, 4, budget, [](std::size_t i) -> std::uint64_t { return 100 + (i % 5) * 50; },
        [&](std::size_t i) {
            // Measures how far this job is past the caller's last take; std::min keeps the
            // unsigned subtraction from wrapping when i is already taken, e.g. i = 5 and taken = 7
            // gives 0.
            const std::size_t ahead = i - std::min(i, taken.load());
            // Raises mostAhead to ahead only if it is larger; a failed compare_exchange_weak
            // reloads seen, so the loop ends once seen is at least ahead or the swap succeeds.
            for (std::size_t seen = mostAhead; ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead);)
                ;
            Jitter(i);
            return Ready(50 + i % 7, int(i));
        },
        cancel);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a slow disk now and then
        const auto outcome = pipeline.take(i);
        // Published after take returns, so workers measure their lead against what the caller has
        // actually taken.
        taken = i + 1;
        ASSERT_TRUE(outcome);
        ASSERT_EQ(outcome->kind, JobOutcome::Kind::Ready);
        ASSERT_EQ(outcome->heldBytes, 50 + i % 7);
        EXPECT_EQ(outcome->reason, int(i));
        pipeline.release(i);
    }
    // The estimates run from 100 to 300 bytes, so a budget of 1000 admits only a few jobs at once.
    EXPECT_LE(pipeline.peakReserved(), budget);
    EXPECT_GE(pipeline.peakReserved(), 200u); // more than one job was in flight
    EXPECT_LE(mostAhead.load(), 2u * 4u);     // never far ahead of the caller
}

TEST(OrderedPipeline, JobLargerThanTheBudgetRunsAloneInsteadOfWaitingForever)
{
    std::atomic<bool> cancel{false};
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    OrderedPipeline pipeline(
        6, 3, 100, [](std::size_t i) -> std::uint64_t { return i == 2 ? 500 : 40; },
        [&](std::size_t i) {
            const int now = ++running;
            if (i == 2) {
                // Records how many jobs run while the 500-byte job does; 1 means nothing ran
                // beside the job that exceeds the 100-byte budget.
                mostAtOnce = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            --running;
            return Ready(1, 0);
        },
        cancel);
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(pipeline.take(i)) << i;
        pipeline.release(i);
    }
    EXPECT_EQ(mostAtOnce.load(), 1);
}

TEST(OrderedPipeline, WorkErrorsBecomeFailedOutcomes)
{
    std::atomic<bool> cancel{false};
    // The estimate throws for every job, yet job 0 still comes out Ready: a failing estimate does
    // not fail the job.
    OrderedPipeline pipeline(
        2, 2, 100, [](std::size_t) -> std::uint64_t { throw std::runtime_error("header"); },
        [](std::size_t i) -> JobOutcome {
            if (i == 1)
                throw std::runtime_error("b.png: CRC mismatch");
            return Ready(1, 0);
        },
        cancel);
    EXPECT_EQ(pipeline.take(0)->kind, JobOutcome::Kind::Ready);
    pipeline.release(0);
    const auto failed = pipeline.take(1);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, JobOutcome::Kind::Failed);
    // The failure message is the exception's what() text, unchanged.
    EXPECT_EQ(failed->message, "b.png: CRC mismatch");
}

TEST(OrderedPipeline, AnythingAWorkItemThrowsBecomesAFailedOutcome)
{
    std::atomic<bool> cancel{false};
    // Throwing an int, which is not a std::exception, must still give a Failed outcome with some
    // message.
    OrderedPipeline pipeline(
        1, 1, 100, [](std::size_t) -> std::uint64_t { throw 7; },
        [](std::size_t) -> JobOutcome { throw 42; }, cancel);
    const auto failed = pipeline.take(0);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, JobOutcome::Kind::Failed);
    EXPECT_FALSE(failed->message.isEmpty());
}

// Taking the next outcome while the last one still holds its bytes could wait
// for ever under a tight budget: the caller is told at once instead.
TEST(OrderedPipeline, TakeOutOfTurnOrBeforeTheLastReleaseIsRefused)
{
    std::atomic<bool> cancel{false};
    OrderedPipeline pipeline(
        3, 2, 100, [](std::size_t) -> std::uint64_t { return 60; },
        [](std::size_t i) { return Ready(10, int(i)); }, cancel);
    // take(1) before take(0) is refused, and so is take(1) while outcome 0 is not yet released.
    EXPECT_THROW(pipeline.take(1), std::logic_error);
    ASSERT_TRUE(pipeline.take(0));
    EXPECT_THROW(pipeline.take(1), std::logic_error);
    pipeline.release(0);
    const auto second = pipeline.take(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->reason, 1);
}

TEST(OrderedPipeline, CancelAndStopEndWaitingAndStartNoFurtherJobs)
{
    // Runs the same checks once halting through the cancel flag and once through stop().
    for (const bool viaCancelFlag : {true, false}) {
        std::atomic<bool> cancel{false};
        std::atomic<int> started{0};
        OrderedPipeline pipeline(
            100, 2, 1000, [](std::size_t) -> std::uint64_t { return 1; },
            [&](std::size_t i) {
                ++started;
                if (i >= 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return Ready(1, 0);
            },
            cancel);
        ASSERT_TRUE(pipeline.take(0));
        pipeline.release(0);
        if (viaCancelFlag)
            cancel = true;
        else
            pipeline.stop();
        // After a halt, take gives an empty result instead of waiting.
        EXPECT_FALSE(pipeline.take(1));
        const int afterHalt = started;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Allows for the up to two jobs already running when the halt came.
        EXPECT_LE(started.load(), afterHalt + 2); // only jobs already taken finish
        EXPECT_LT(started.load(), 100);
    }
}

#ifndef _WIN32 // fork and setrlimit are Linux's
TEST(OrderedPipeline, WorksWithTheThreadsTheSystemGrants)
{
    // Only root can switch to the unprivileged user 65534, whose process count the limit then
    // governs.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child under a process limit";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a user with no other processes, allowed two threads besides this one.
        const rlimit limit{3, 3};
        if (setgid(65534) != 0 || setuid(65534) != 0 || setrlimit(RLIMIT_NPROC, &limit) != 0)
            _exit(3);
        std::atomic<bool> cancel{false};
        bool allTaken = true;
        {
            // Asks for 8 threads, more than the limit grants; the inner block makes the pipeline's
            // destructor run before _exit, which runs none.
            OrderedPipeline pipeline(
                20, 8, 1000, [](std::size_t) -> std::uint64_t { return 1; },
                [](std::size_t i) { return Ready(1, int(i)); }, cancel);
            for (std::size_t i = 0; i < 20 && allTaken; ++i) {
                const auto outcome = pipeline.take(i);
                allTaken = outcome && outcome->reason == int(i);
                pipeline.release(i);
            }
        }
        _exit(allTaken ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is false when a signal ended the child, e.g. std::terminate.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace
