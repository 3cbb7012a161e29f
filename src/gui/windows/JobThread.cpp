#include "gui/JobThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vexelto {

namespace {

// On Windows job threads are kept, parked, once their job is done, and never
// end while the program runs: with MinGW a thread that ends may free its
// thread-local storage before the destructors of what Qt keeps there run (the
// regular-expression stack a file-type look-up leaves), which crashes. A job
// that finds no parked thread gets a new one, so a hung job holds up no other.
class JobThreads {
public:
    // Never destroyed: parked threads wait on it until the process ends.
    static JobThreads& instance()
    {
        static JobThreads* threads = new JobThreads;
        return *threads;
    }

    void run(std::function<void()> body, void (*ended)())
    {
        std::unique_lock lock(m_mutex);
        m_queue.push_back({std::move(body), ended});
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
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            job.body();
            job.body = nullptr; // what it holds goes before the job counts as ended
            lock.lock();
            job.ended(); // once ended, this thread is parked before another job comes
        }
    }

    struct Job {
        std::function<void()> body;
        void (*ended)();
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::size_t m_parked = 0;
};

} // namespace

void RunOnJobThread(std::function<void()> body, void (*ended)())
{
    JobThreads::instance().run(std::move(body), ended);
}

} // namespace vexelto
