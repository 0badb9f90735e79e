/*
 * Posts a still capture to the capture thread by way of the main run loop and hands the result to
 * the completion there. m_capturing counts captures still in flight for isCapturingStillImage.
 */
#include "host/media/CaptureStillImageOutput.h"

#include "host/media/CaptureSession.h"
#include "host/media/CaptureThread.h"

namespace host::media {

void CaptureStillImageOutput::captureStillImageAsynchronously(
    const CaptureConnectionPtr& connection, std::function<void(SampleBufferPtr, const host::Error*)> completion)
{
    // Counted before posting, so isCapturingStillImage is true as soon as this returns.
    ++m_capturing;
    // Holding self keeps the output alive until the task has run.
    auto self = std::static_pointer_cast<CaptureStillImageOutput>(shared_from_this());
    CaptureThread::postFromMain([self, connection, completion = std::move(completion)] {
        auto session = self->session();
        ErrorOr<SampleBufferPtr> still =
            session ? session->makeStill(connection)
                    : ErrorOr<SampleBufferPtr>(host::Error{kCaptureErrorNoConnection, "The output is in no session."});
        // Decremented before the completion runs, so the completion already sees the capture
        // finished.
        --self->m_capturing;
        if (!completion)
            return;
        if (still.ok())
            completion(still.value(), nullptr);
        else
            completion(nullptr, &still.error());
    });
}

} // namespace host::media
