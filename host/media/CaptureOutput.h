#pragma once
// What a capture session delivers to: stills, frames, movies, scanned codes. The session connects an
// output to its camera input (CaptureSession.h) and hands it frames on the capture thread while it
// runs and the output wants them.
#include "host/media/CaptureConnection.h"
#include "host/media/SampleBuffer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace host {
class DispatchQueue;
}

namespace host::media {

class CaptureSession;

class CaptureOutput : public std::enable_shared_from_this<CaptureOutput> {
public:
    virtual ~CaptureOutput() = default;

    std::vector<CaptureConnectionPtr> connections() const;
    // The video connection, nil without one (no camera input connected).
    CaptureConnectionPtr videoConnection() const;
    std::shared_ptr<CaptureSession> session() const;

protected:
    friend class CaptureSession;
    // Whether the running session should make frames for this output now.
    virtual bool wantsFrames() const { return false; }
    // A frame for this output (capture thread).
    virtual void captureFrame(const SampleBufferPtr& frame, const CaptureConnectionPtr& connection) {}
    // The session stopped running or let the output go (main thread).
    virtual void sessionStopped() {}
    // Tells the session that wantsFrames() may have changed.
    void framesWantedChanged();
    // Runs deliver (a call of the delegate) on the delegate's queue, or on the main queue's next turn
    // when there is none. From the capture thread it waits for the delegate's queue, so the frame's
    // effects are in before the clock moves on; a queue stopped at shutdown drops the task, and with it
    // the promise, which ends the wait too.
    static void deliverToDelegate(const std::shared_ptr<DispatchQueue>& queue, const std::function<void()>& deliver);

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<CaptureSession> m_session;
    std::vector<CaptureConnectionPtr> m_connections;
};

using CaptureOutputPtr = std::shared_ptr<CaptureOutput>;

} // namespace host::media
