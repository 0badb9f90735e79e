/*
 * Keeps an output's session and connections under one mutex and hands delegate calls from the
 * capture thread over to the delegate's queue.
 */
#include "host/media/CaptureOutput.h"

#include "host/foundation/DispatchQueue.h"
#include "host/media/CaptureSession.h"

#include <future>

namespace host::media {

std::vector<CaptureConnectionPtr> CaptureOutput::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

CaptureConnectionPtr CaptureOutput::videoConnection() const
{
    std::lock_guard lock(m_mutex);
    // The first connection counts as the video one.
    return m_connections.empty() ? nullptr : m_connections.front();
}

std::shared_ptr<CaptureSession> CaptureOutput::session() const
{
    std::lock_guard lock(m_mutex);
    return m_session.lock();
}

void CaptureOutput::framesWantedChanged()
{
    if (auto s = session())
        s->framesWantedChanged();
}

void CaptureOutput::deliverToDelegate(const std::shared_ptr<DispatchQueue>& queue, const std::function<void()>& deliver)
{
    if (!queue) {
        // The main run loop is waiting for this frame: the delegate runs on its next turn.
        DispatchQueue::main().async(deliver);
    } else if (queue->isCurrent()) {
        // Already on the delegate's queue: the call runs here, because waiting for a task queued
        // behind the current one would never end.
        deliver();
    } else {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        queue->async([deliver, done] {
            deliver();
            done->set_value();
        });
        // From here on only the queued task owns the promise, so a task the queue drops destroys
        // it, and the wait ends.
        done.reset();
        finished.wait();
    }
}

} // namespace host::media
