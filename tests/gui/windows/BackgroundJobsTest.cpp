#include "gui/BackgroundJobs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <future>
#include <optional>
#include <thread>

using namespace vexelto;

namespace {

using ThreadId = std::thread::id;

// Runs until done() holds, the receiver's events flowing; false after a minute.
bool ProcessEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A finished job's thread waits for the next job instead of ending (threads
// that end can crash with what Qt keeps per thread on MinGW); a job that
// is still busy holds up none, the next one gets a thread of its own.
TEST(BackgroundJobs, AFinishedJobsThreadTakesTheNextJobAndABusyOneHoldsUpNone)
{
    QObject receiver;
    BackgroundJobs jobs(&receiver);
    const auto runOne = [&] {
        std::optional<ThreadId> ran;
        jobs.start<ThreadId>("test", [](std::stop_token) { return std::this_thread::get_id(); },
                             [&](ThreadId& id) { ran = id; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return ran.has_value() && BackgroundJobs::running() == 0; }));
        return ran.value_or(ThreadId());
    };
    const ThreadId first = runOne();
    EXPECT_EQ(runOne(), first);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool busyDone = false;
    jobs.start<ThreadId>("busy", [released](std::stop_token) { released.wait(); return std::this_thread::get_id(); },
                         [&](ThreadId&) { busyDone = true; });
    std::optional<ThreadId> other;
    jobs.start<ThreadId>("other", [](std::stop_token) { return std::this_thread::get_id(); },
                         [&](ThreadId& id) { other = id; });
    EXPECT_TRUE(ProcessEventsUntil([&] { return other.has_value(); }));
    EXPECT_FALSE(busyDone);
    release.set_value();
    EXPECT_TRUE(ProcessEventsUntil([&] { return busyDone && BackgroundJobs::running() == 0; }));
}

} // namespace
