/*
 * Gives each environment one serial capture queue, made once as an environment singleton.
 * runAndWait runs work there and blocks the caller on a promise until it finishes, rethrowing
 * anything it threw. postFromMain moves that same blocking wait to a later turn of the main queue.
 */
#include "host/media/CaptureThread.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"

#include <future>

namespace host::media {

namespace {
struct CaptureQueueHolder {
    explicit CaptureQueueHolder(AppEnvironment&) : queue(DispatchQueue::createSerial("com.host.capture")) {}
    std::shared_ptr<DispatchQueue> queue;
};

DispatchQueue& captureQueue()
{
    return *AppEnvironment::current().singleton<CaptureQueueHolder>().queue;
}
} // namespace

bool CaptureThread::isCurrent()
{
    return captureQueue().isCurrent();
}

void CaptureThread::runAndWait(const std::function<void()>& work)
{
    auto& queue = captureQueue();
    // Already on the capture queue: runs inline, since waiting on a task queued behind itself
    // would never end.
    if (queue.isCurrent()) {
        work();
        return;
    }
    // The promise is kept by the task: a queue stopped at shutdown drops the task unrun, and the
    // dropped task's guard still releases the wait.
    struct Guard {
        std::promise<void> promise;
        bool set = false;
        ~Guard()
        {
            if (!set)
                promise.set_value();
        }
    };
    auto guard = std::make_shared<Guard>();
    auto finished = guard->promise.get_future();
    // Capturing work by reference holds up because this function waits below until the task has
    // finished or been dropped.
    queue.async([&work, guard] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        guard->set = true;
        if (failure)
            guard->promise.set_exception(failure);
        else
            guard->promise.set_value();
    });
    // get() rethrows the exception stored by the task.
    finished.get();
}

void CaptureThread::postFromMain(std::function<void()> work)
{
    // When the main queue reaches this task, it blocks until the capture work has run.
    DispatchQueue::main().async([work = std::move(work)] { runAndWait(work); });
}

} // namespace host::media
