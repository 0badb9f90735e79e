/*
 * Keeps a weak delegate and its queue under one mutex. wantsFrames makes the session produce
 * frames while that delegate lives, and captureFrame, called on the capture thread, queues each
 * frame to it.
 */
#include "host/media/CaptureVideoDataOutput.h"

namespace host::media {

void CaptureVideoDataOutput::setSampleBufferDelegate(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                                                     std::shared_ptr<DispatchQueue> queue)
{
    {
        std::lock_guard lock(m_delegateMutex);
        // Recorded from the delegate as given, so passing an expired or empty pointer stops
        // frames.
        m_hasDelegate = !delegate.expired();
        m_delegate = std::move(delegate);
        m_queue = std::move(queue);
    }
    // Tells the session so it can start or stop its frame timer.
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
        // Copied under the lock, which is released before delivery so the delegate's code never
        // runs under it.
        weak = m_delegate;
        queue = m_queue;
    }
    auto self = std::static_pointer_cast<CaptureVideoDataOutput>(shared_from_this());
    // The delegate is locked only at delivery, so one destroyed by then gets nothing. The captured
    // frame stays held until then, which keeps the session's pool from reusing its buffer.
    auto deliver = [weak, self, frame, connection] {
        if (auto delegate = weak.lock())
            delegate->captureOutputDidOutputSampleBuffer(*self, frame, connection);
    };
    deliverToDelegate(queue, deliver);
}

} // namespace host::media
