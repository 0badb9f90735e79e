/*
 * Runs an Asio io_context on a thread of its own, so queued tasks run one at a time in the order
 * they were posted. The constructor blocks until the thread has started and reported its id, so
 * isCurrent and sync give correct answers as soon as the queue exists. The work guard keeps the
 * loop alive while nothing is queued. The destructor releases the guard and stops the context. The
 * thread owns its own reference to Impl, so it can finish after the destructor detaches it.
 */
#include "host/net/IoQueue.h"

#include "host/foundation/Log.h"
#include "host/net/SocketSupport.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <future>

namespace host::net {

struct IoQueue::Impl {
    // Concurrency hint 1: only the one queue thread ever calls run.
    asio::io_context context{1};
    // Without this guard, run would return as soon as the queue went empty and the thread would
    // end.
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
    std::thread thread;
    std::thread::id threadId;
};

IoQueue::IoQueue(std::string label) : m_label(std::move(label)), m_impl(std::make_shared<Impl>())
{
    detail::ignoreBrokenPipeSignal();
    std::promise<std::thread::id> started;
    auto startedFuture = started.get_future();
    // The thread shares the context, so a queue released on its own thread can still unwind.
    m_impl->thread = std::thread([impl = m_impl, label = m_label, &started] {
        detail::setCurrentThreadName(label);
        started.set_value(std::this_thread::get_id());
        // If run returns normally, stop was called and the loop ends; if a handler throws, run is
        // entered again and the tasks after it still run.
        for (;;) {
            try {
                impl->context.run();
                break;
            } catch (const std::exception& e) {
                // A handler that throws must not take the queue down with it.
                LOG_ERROR("{}: a task failed: {}", label, e.what());
            }
        }
    });
    // Blocks until the thread has set the value, so threadId is never read before it holds the
    // real id.
    m_impl->threadId = startedFuture.get();
}

IoQueue::~IoQueue()
{
    // Releasing the guard and then stopping makes run return at once, without running the handlers
    // that are still queued.
    m_impl->guard.reset();
    m_impl->context.stop();
    if (m_impl->thread.joinable()) {
        // A std::thread cannot join itself; when the last owner is released on the queue's own
        // thread, that thread is detached and finishes with its own reference to Impl.
        if (std::this_thread::get_id() == m_impl->threadId)
            m_impl->thread.detach();
        else
            m_impl->thread.join();
    }
}

// Returns without waiting; the task runs on the queue thread after everything already posted.
void IoQueue::async(std::function<void()> task) { asio::post(m_impl->context, std::move(task)); }

void IoQueue::sync(const std::function<void()>& task)
{
    // Posting from the queue's own thread and then waiting would never finish, because the queue
    // would be blocked waiting on itself.
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    // Capturing by reference is sound because this call does not return until the task has
    // finished.
    asio::post(m_impl->context, [&] {
        try {
            task();
            done.set_value();
        } catch (...) {
            // The task's exception travels through the promise, and future.get rethrows it on the
            // calling thread.
            done.set_exception(std::current_exception());
        }
    });
    future.get();
}

bool IoQueue::isCurrent() const { return std::this_thread::get_id() == m_impl->threadId; }

asio::io_context& IoQueue::context() { return m_impl->context; }

} // namespace host::net
