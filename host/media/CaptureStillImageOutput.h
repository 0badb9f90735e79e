#pragma once
// Stills in JPEG. A capture is made on the capture thread on a later turn of the main run loop; the
// completion runs there with the still (its JPEG data) or an error: no running session, no connection,
// or a lens that gives no still.
#include "host/foundation/ErrorOr.h"
#include "host/media/CaptureOutput.h"

#include <functional>

namespace host::media {

class CaptureStillImageOutput : public CaptureOutput {
public:
    static std::shared_ptr<CaptureStillImageOutput> create() { return std::make_shared<CaptureStillImageOutput>(); }
    // The output settings the application gives ({codec: JPEG}); kept, JPEG is all this output makes.
    void setOutputSettingsCodecJpeg() { m_jpeg = true; }
    bool isCapturingStillImage() const { return m_capturing.load() > 0; }

    // completion(still or nil, error or nil) on the capture thread.
    void captureStillImageAsynchronously(const CaptureConnectionPtr& connection,
                                         std::function<void(SampleBufferPtr, const host::Error*)> completion);

private:
    bool m_jpeg = true;
    std::atomic<int> m_capturing{0};
};

} // namespace host::media
