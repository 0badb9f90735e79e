#include "host/media/CaptureVideoDataOutput.h"

#include <future>

namespace host::media {

void CaptureVideoDataOutput::setSampleBufferDelegate(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                                                     std::shared_ptr<DispatchQueue> queue)
{
    {
        std::lock_guard lock(m_delegateMutex);
        m_hasDelegate = !delegate.expired();
        m_delegate = std::move(delegate);
        m_queue = std::move(queue);
    }
    framesWantedChanged();
}

bool CaptureVideoDataOutput::wantsFrames() const
{
    std::lock_guard lock(m_delegateMutex);
    return m_hasDelegate && !m_delegate.expired();
}

void CaptureVideoDataOutput::captureFrame(const SampleBufferPtr& frame, const CaptureConnectionPtr& connection)
{
    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> weak;
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(m_delegateMutex);
        weak = m_delegate;
        queue = m_queue;
    }
    auto self = std::static_pointer_cast<CaptureVideoDataOutput>(shared_from_this());
    auto deliver = [weak, self, frame, connection] {
        if (auto delegate = weak.lock())
            delegate->captureOutputDidOutputSampleBuffer(*self, frame, connection);
    };
    if (!queue) {
        // The main queue: the main run loop is waiting for this frame, the delegate runs on its next turn.
        DispatchQueue::main().async(deliver);
    } else if (queue->isCurrent()) {
        deliver();
    } else {
        // Wait for the delegate's queue, so the frame's effects are in before the clock moves on. A
        // queue stopped at shutdown drops the task, and with it the promise: the wait ends then too.
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        queue->async([deliver, done] {
            deliver();
            done->set_value();
        });
        done.reset();
        finished.wait();
    }
}

} // namespace host::media
