#pragma once
// A connection from a session's camera input to one of its outputs: whether it is enabled, the
// orientation of what it carries, and the frame durations it asks for (invalid: the device's own).
// Safe to use from any thread.
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureTypes.h"

#include <memory>
#include <mutex>

namespace host::media {

class CaptureOutput;

class CaptureConnection {
public:
    CaptureConnection(CaptureDeviceInputPtr input, CaptureOutput* output) : m_input(std::move(input)), m_output(output) {}

    const CaptureDeviceInputPtr& input() const { return m_input; }
    CaptureOutput* output() const { return m_output; }

    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isVideoOrientationSupported() const { return true; }
    CaptureVideoOrientation videoOrientation() const;
    void setVideoOrientation(CaptureVideoOrientation orientation);
    bool isVideoMinFrameDurationSupported() const { return true; }
    bool isVideoMaxFrameDurationSupported() const { return true; }
    MediaTime videoMinFrameDuration() const;
    MediaTime videoMaxFrameDuration() const;
    void setVideoMinFrameDuration(MediaTime duration);
    void setVideoMaxFrameDuration(MediaTime duration);

private:
    CaptureDeviceInputPtr m_input;
    CaptureOutput* m_output;
    mutable std::mutex m_mutex;
    bool m_enabled = true;
    CaptureVideoOrientation m_orientation = CaptureVideoOrientation::LandscapeRight;
    MediaTime m_minFrameDuration;
    MediaTime m_maxFrameDuration;
};

using CaptureConnectionPtr = std::shared_ptr<CaptureConnection>;

} // namespace host::media
