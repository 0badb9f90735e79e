#pragma once
// A camera of the simulated phone as the capture framework shows it. The devices come from the
// handset profile's "cameras", in its order, and stay the same objects for the life of the handset
// (screens compare them by identity). Configuration (frame durations, focus, zoom, torch) needs the
// device locked; what the device does not support is refused with an error and never applied.
//
// Focus: setting auto focus (or continuous auto focus) starts a focus cycle of the profile's length:
// "adjustingFocus" becomes YES on the next turn of the main run loop and NO when the cycle ends (a
// profile's "never" leaves it YES). Observers are told on the capture thread with the new and old values.
// Any thread may read and configure a device.
#include "host/device/HandsetProfile.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Signal.h"
#include "host/media/CaptureTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host::device {
class Handset;
}

namespace host::media {

struct SceneParams;

class CaptureDevice : public std::enable_shared_from_this<CaptureDevice> {
public:
    CaptureDevice(std::weak_ptr<device::Handset> handset, std::size_t index, const device::Camera& camera);

    // ---- discovery ----
    static std::vector<std::shared_ptr<CaptureDevice>> videoDevices();
    // The first device of that type at that position; nil when the phone has none.
    static std::shared_ptr<CaptureDevice> defaultDevice(CaptureDeviceType type, CaptureDevicePosition position);
    // The default video device: the first back camera.
    static std::shared_ptr<CaptureDevice> defaultVideoDevice();
    // The first video device at the position.
    static std::shared_ptr<CaptureDevice> deviceWithPosition(CaptureDevicePosition position);

    // ---- facts ----
    std::string uniqueID() const;
    const std::string& localizedName() const { return m_name; }
    CaptureDeviceType deviceType() const { return m_type; }
    // The platform's name of the device type (what stations are told).
    const std::string& deviceTypeName() const { return m_typeName; }
    CaptureDevicePosition position() const { return m_position; }
    std::size_t index() const { return m_index; }
    // The camera's profile entry as the handset has it now (lens fault and the rest).
    device::Camera camera() const;
    std::shared_ptr<device::Handset> handset() const { return m_handset.lock(); }

    // ---- configuration ----
    ErrorOr<void> lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;

    std::vector<device::FrameRateRange> supportedFrameRateRanges() const;
    MediaTime activeVideoMinFrameDuration() const;
    MediaTime activeVideoMaxFrameDuration() const;
    ErrorOr<void> setActiveVideoMinFrameDuration(MediaTime duration);
    ErrorOr<void> setActiveVideoMaxFrameDuration(MediaTime duration);
    // Whether some range of the active format allows the duration.
    bool supportsFrameDuration(MediaTime duration) const;

    bool isFocusModeSupported(CaptureFocusMode mode) const;
    CaptureFocusMode focusMode() const;
    ErrorOr<void> setFocusMode(CaptureFocusMode mode);
    bool isFocusPointOfInterestSupported() const;
    // (x, y) in 0..1 of the sensor's landscape picture; (0.5, 0.5) by default.
    std::pair<double, double> focusPointOfInterest() const;
    ErrorOr<void> setFocusPointOfInterest(double x, double y);
    bool isAdjustingFocus() const;
    [[nodiscard]] Disposable observeAdjustingFocus(std::function<void(bool newValue, bool oldValue)> observer);

    double videoZoomFactor() const;
    double maxAvailableVideoZoomFactor() const;
    ErrorOr<void> setVideoZoomFactor(double factor);

    bool hasTorch() const;
    bool hasFlash() const;
    bool isTorchAvailable() const { return hasTorch(); }
    CaptureTorchMode torchMode() const;
    ErrorOr<void> setTorchMode(CaptureTorchMode mode);

    // ---- for the session ----
    // What the camera sees now, for frame number n.
    SceneParams sceneParams(long frameNumber) const;
    // The EXIF brightness value of what it sees (without noise): the room, the scene light, the torch.
    double brightnessValue() const;

private:
    ErrorOr<void> requireLock() const;
    void startFocusCycle();
    void notifyFocus(bool newValue, bool oldValue);

    std::weak_ptr<device::Handset> m_handset;
    std::size_t m_index;
    std::string m_name;
    std::string m_typeName;
    CaptureDeviceType m_type;
    CaptureDevicePosition m_position;

    mutable std::mutex m_mutex;
    bool m_locked = false;
    MediaTime m_minFrameDuration{1, 30};
    MediaTime m_maxFrameDuration{1, 30};
    CaptureFocusMode m_focusMode = CaptureFocusMode::ContinuousAutoFocus;
    std::pair<double, double> m_focusPoint{0.5, 0.5};
    bool m_adjustingFocus = false;
    std::uint64_t m_focusGeneration = 0;
    double m_zoom = 1;
    struct Observer {
        std::uint64_t id;
        std::function<void(bool, bool)> fn;
    };
    std::vector<Observer> m_observers;
    std::uint64_t m_nextObserver = 1;
};

using CaptureDevicePtr = std::shared_ptr<CaptureDevice>;

} // namespace host::media
