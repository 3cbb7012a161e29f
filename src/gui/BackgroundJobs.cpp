/*
 * Runs jobs on their own threads and hands their results back through a shared Mailbox that each
 * job keeps alive. post queues a result under the Mailbox's mutex, and only while a receiver is
 * set. The destructor clears the receiver under the same mutex, so later results are dropped. A
 * global count of running jobs lets endProgram wait for a while and then end without destructors.
 */
#include "gui/BackgroundJobs.h"

#include "gui/JobThread.h"

#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vexelto {

namespace {

// Counts jobs started and not yet ended, across all receivers.
std::atomic<int> g_running{0};


BackgroundJobs::Hook& TestHook()
{
    static BackgroundJobs::Hook hook;
    return hook;
}

} // namespace

BackgroundJobs::BackgroundJobs(QObject* receiver) : m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->receiver = receiver;
}

BackgroundJobs::~BackgroundJobs()
{
    // Results queued before this moment go with the receiver's events.
    const std::lock_guard lock(m_mailbox->mutex);
    // Because the lock is held, once this returns no post can sit between its receiver check and
    // its invokeMethod.
    m_mailbox->receiver = nullptr;
}

int BackgroundJobs::running()
{
    return g_running.load();
}

int BackgroundJobs::endProgram(int status, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (g_running.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (g_running.load() > 0) {
        std::fflush(nullptr);
        // _Exit skips static destructors and atexit handlers, so a job still running cannot touch
        // destroyed objects. fflush first keeps output that is still buffered.
        std::_Exit(status);
    }
    return status;
}

void BackgroundJobs::setHook(Hook hook)
{
    TestHook() = std::move(hook);
}

void BackgroundJobs::beforeWork(const char* name, std::stop_token stop)
{
    if (const Hook& hook = TestHook())
        hook(name, std::move(stop));
}

void BackgroundJobs::post(Mailbox& mailbox, std::function<void()> call)
{
    const std::lock_guard lock(mailbox.mutex);
    if (mailbox.receiver)
        QMetaObject::invokeMethod(mailbox.receiver, std::move(call), Qt::QueuedConnection);
}

void BackgroundJobs::runThread(std::function<void()> body)
{
    ++g_running;
    try {
        // The count is raised before the thread is started, and the lambda handed to
        // RunOnJobThread lowers it. If RunOnJobThread throws, the count is lowered here and the
        // exception is passed on.
        RunOnJobThread(std::move(body), [] { --g_running; });
    } catch (...) {
        --g_running;
        throw;
    }
}

} // namespace vexelto
