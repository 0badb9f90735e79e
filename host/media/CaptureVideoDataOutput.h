#pragma once
// Frames as BGRA sample buffers to a delegate on its queue. Late frames are never queued: the session
// waits for each delivery (CaptureThread.h), so "discards late frames" holds trivially.
#include "host/foundation/DispatchQueue.h"
#include "host/media/CaptureOutput.h"

#include <memory>

namespace host::media {

class CaptureVideoDataOutput;

class CaptureVideoDataOutputSampleBufferDelegate {
public:
    virtual ~CaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void captureOutputDidOutputSampleBuffer(CaptureVideoDataOutput& output, const SampleBufferPtr& sampleBuffer,
                                                    const CaptureConnectionPtr& connection) = 0;
};

class CaptureVideoDataOutput : public CaptureOutput {
public:
    static std::shared_ptr<CaptureVideoDataOutput> create() { return std::make_shared<CaptureVideoDataOutput>(); }

    // The delegate is called on queue (a serial queue of the application), or on the main queue when null.
    void setSampleBufferDelegate(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                                 std::shared_ptr<DispatchQueue> queue);
    bool alwaysDiscardsLateVideoFrames() const { return m_discardLate; }
    void setAlwaysDiscardsLateVideoFrames(bool discard) { m_discardLate = discard; }
    // Pixels are always 32-bit BGRA; other formats are not offered.
    bool setPixelFormatBGRA() { return true; }

protected:
    bool wantsFrames() const override;
    void captureFrame(const SampleBufferPtr& frame, const CaptureConnectionPtr& connection) override;

private:
    mutable std::mutex m_delegateMutex;
    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> m_delegate;
    std::shared_ptr<DispatchQueue> m_queue;
    bool m_hasDelegate = false;
    bool m_discardLate = true;
};

} // namespace host::media
