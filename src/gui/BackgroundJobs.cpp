#include "gui/BackgroundJobs.h"

#include <QMetaObject>

#include <atomic>
#include <thread>

namespace vexelto {

namespace {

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
    m_mailbox->receiver = nullptr;
}

int BackgroundJobs::running()
{
    return g_running.load();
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
        std::thread([body = std::move(body)]() mutable {
            body();
            body = nullptr; // what it holds goes before the job counts as ended
            --g_running;
        }).detach();
    } catch (...) {
        --g_running;
        throw;
    }
}

} // namespace vexelto
