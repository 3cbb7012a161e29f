#pragma once

#include "gui/HandlerBoundary.h"

#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace vexelto {

// Work that may take long (a large picture, a folder of 100,000 files, a hung
// network mount) runs on a thread of its own, never on the window's, and its
// result is handed to a receiver on the receiver's thread. Nothing ever waits
// for such a thread: once the receiver's BackgroundJobs is gone, a late
// result is dropped, and closing a window never waits for one.
class BackgroundJobs {
public:
    explicit BackgroundJobs(QObject* receiver);
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    // Runs work(stop) on a thread of its own (on Windows one a finished job
    // left, else a new one), then done(result) on the receiver's
    // thread through RunHandler; an exception work lets out goes to the
    // general error message instead. request_stop() on the returned source
    // asks the work to end early and drops its result. Throws
    // std::system_error when no thread can be started.
    template <typename Result>
    std::stop_source start(const char* name, std::function<Result(std::stop_token)> work,
                           std::function<void(Result&)> done);

    // Jobs (of any receiver) that have not ended yet.
    static int running();

    // The program's last step, status being what it returns: a job still
    // running may use objects that are destroyed after main (the locale,
    // collation data), so the jobs get up to `limit` to end. One that does
    // not (a hung network mount) is not waited for: the process then ends
    // at once, after flushing its output, without destroying anything.
    static int endProgram(int status, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Test seam: called on a job's thread before its work, with its name.
    using Hook = std::function<void(const char* name, std::stop_token stop)>;
    static void setHook(Hook hook);

private:
    struct Mailbox {
        std::mutex mutex;
        QObject* receiver;
    };
    // Queues call for the receiver unless it is gone.
    static void post(Mailbox& mailbox, std::function<void()> call);
    static void runThread(std::function<void()> body);
    static void beforeWork(const char* name, std::stop_token stop);

    std::shared_ptr<Mailbox> m_mailbox;
};

template <typename Result>
std::stop_source BackgroundJobs::start(const char* name, std::function<Result(std::stop_token)> work,
                                       std::function<void(Result&)> done)
{
    std::stop_source stop;
    runThread([mailbox = m_mailbox, stop, name, work = std::move(work), done = std::move(done)] {
        beforeWork(name, stop.get_token());
        std::shared_ptr<Result> result;
        std::exception_ptr error;
        try {
            result = std::make_shared<Result>(work(stop.get_token()));
        } catch (...) {
            error = std::current_exception();
        }
        post(*mailbox, [stop, result, error, done] {
            if (stop.stop_requested())
                return;
            if (error)
                ReportHandlerException(error);
            else
                RunHandler([&] { done(*result); });
        });
    });
    return stop;
}

} // namespace vexelto
