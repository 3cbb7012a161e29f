#include "gui/BackgroundJobs.h"

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

namespace vexelto {

namespace {

std::atomic<int> g_running{0};

#ifdef _WIN32
// On Windows job threads are kept, parked, once their job is done, and never
// end while the program runs: with MinGW a thread that ends may free its
// thread-local storage before the destructors of what Qt keeps there run (the
// regular-expression stack a file-type look-up leaves), which crashes. A job
// that finds no parked thread gets a new one, so a hung job holds up no other.
// Linux keeps one new thread per job, which starts with the credentials of the
// thread that asked for it.
class JobThreads {
public:
    // Never destroyed: parked threads wait on it until the process ends.
    static JobThreads& instance()
    {
        static JobThreads* threads = new JobThreads;
        return *threads;
    }

    void run(std::function<void()> body)
    {
        std::unique_lock lock(m_mutex);
        m_queue.push_back(std::move(body));
        if (m_parked >= m_queue.size()) {
            m_wake.notify_one();
            return;
        }
        try {
            std::thread([this] { serve(); }).detach();
        } catch (...) {
            m_queue.pop_back();
            throw;
        }
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_parked;
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            --m_parked;
            std::function<void()> body = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            body();
            body = nullptr; // what it holds goes before the job counts as ended
            lock.lock();
            --g_running; // once ended, this thread is parked before another job comes
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::size_t m_parked = 0;
};
#endif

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

int BackgroundJobs::endProgram(int status, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (g_running.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (g_running.load() > 0) {
        std::fflush(nullptr);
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
#ifdef _WIN32
        JobThreads::instance().run(std::move(body));
#else
        std::thread([body = std::move(body)]() mutable {
            body();
            body = nullptr; // what it holds goes before the job counts as ended
            --g_running;
        }).detach();
#endif
    } catch (...) {
        --g_running;
        throw;
    }
}

} // namespace vexelto
