/*
 * Wraps each camera of the current handset as a shared device object and answers configuration and
 * metering queries for it. The device list is cached per app environment and rebuilt only when the
 * handset object or its camera signature changes, so zoom, focus and frame-duration state survive
 * repeated lookups. Each device keeps its own settings under one mutex but re-reads the camera's
 * capabilities from the handset by index on every query. The configuration setters need a
 * successful lockForConfiguration first. Focus changes run a generation-stamped cycle on the main
 * queue that reports adjusting-focus changes to observers on the capture thread.
 */
#include "host/media/CaptureDevice.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/media/CaptureScene.h"
#include "host/media/CaptureThread.h"

#include <algorithm>

namespace host::media {

namespace {

// The room's light as an EXIF brightness value, per side: the back camera looks at a lit bench, the
// front one at the ceiling.
constexpr double kRoomBrightnessBack = 4.0;
constexpr double kRoomBrightnessFront = 3.2;
// The torch on a surface close to the lens.
constexpr double kTorchEv = 2.5;

// The devices of the current handset: the same objects as long as the handset and its cameras (what
// they are and where they sit) stay; a profile change that adds, removes or changes a camera makes
// them anew.
struct CaptureDeviceList {
    explicit CaptureDeviceList(AppEnvironment&) {}
    // Guards handset, signature and devices; the handset and its camera list are read before it is
    // taken.
    std::mutex mutex;
    std::weak_ptr<device::Handset> handset;
    // One entry per camera, kind|position|type|name, compared as a whole, so a reordering of
    // cameras also counts as a change.
    std::vector<std::string> signature;
    std::vector<CaptureDevicePtr> devices;

    std::vector<CaptureDevicePtr> current()
    {
        auto phone = device::Handset::currentPtr();
        auto cameras = phone->cameras();
        std::vector<std::string> now;
        for (const auto& c : cameras)
            now.push_back(std::string(device::cameraKindName(c.kind)) + "|" +
                          std::to_string(static_cast<int>(c.position)) + "|" + c.typeName + "|" + c.name);
        std::lock_guard lock(mutex);
        // An expired or different handset, or any signature difference, rebuilds every device;
        // otherwise the same objects come back, e.g. two calls with unchanged cameras return the
        // same devices with their zoom and focus kept. Callers still holding old devices keep
        // them, but those no longer appear in the list.
        if (handset.lock() != phone || signature != now) {
            handset = phone;
            signature = std::move(now);
            devices.clear();
            // The index is the camera's place in the handset's list; each device re-reads its
            // camera through it.
            for (std::size_t i = 0; i < cameras.size(); ++i)
                devices.push_back(std::make_shared<CaptureDevice>(phone, i, cameras[i]));
        }
        return devices;
    }
};

// Any kind other than ultra-wide or telephoto is reported as the wide-angle type.
CaptureDeviceType typeOf(device::CameraKind kind)
{
    switch (kind) {
    case device::CameraKind::UltraWide: return CaptureDeviceType::BuiltInUltraWideCamera;
    case device::CameraKind::Telephoto: return CaptureDeviceType::BuiltInTelephotoCamera;
    default: return CaptureDeviceType::BuiltInWideAngleCamera;
    }
}

host::Error captureError(int code, std::string reason)
{
    return host::Error{code, std::move(reason)};
}

} // namespace

// Any camera position other than Front is treated as Back.
CaptureDevice::CaptureDevice(std::weak_ptr<device::Handset> handset, std::size_t index, const device::Camera& camera)
    : m_handset(std::move(handset)), m_index(index), m_name(camera.name), m_typeName(camera.typeName),
      m_type(typeOf(camera.kind)),
      m_position(camera.position == device::CameraPosition::Front ? CaptureDevicePosition::Front
                                                                  : CaptureDevicePosition::Back)
{
    const auto& modes = camera.focusModes;
    // Continuous autofocus wins when listed; otherwise the first listed mode is taken as the enum
    // value with the same number, and a camera listing none starts Locked.
    if (std::find(modes.begin(), modes.end(), device::kFocusModeContinuousAutoFocus) != modes.end())
        m_focusMode = CaptureFocusMode::ContinuousAutoFocus;
    else if (!modes.empty())
        m_focusMode = static_cast<CaptureFocusMode>(modes.front());
    else
        m_focusMode = CaptureFocusMode::Locked;
    // The active format starts at the fastest rate it allows, up to 30 frames a second.
    double rate = 30;
    // E.g. ranges with max rates 60 and 24 give min(30,60)=30 and min(30,24)=24, so 30; a single
    // 15 fps range gives 15.
    if (!camera.frameRateRanges.empty()) {
        double best = 0;
        for (const auto& r : camera.frameRateRanges)
            best = std::max(best, std::min(30.0, r.maxRate));
        rate = best;
    }
    // Value over timescale: 30 fps gives 1000/30000 s, i.e. 1/30 s, and setting min equal to max
    // pins the rate.
    m_minFrameDuration = m_maxFrameDuration = MediaTime{1000, static_cast<std::int32_t>(rate * 1000)};
}

std::vector<CaptureDevicePtr> CaptureDevice::videoDevices()
{
    // One list per app environment, shared by all the lookups below.
    return AppEnvironment::current().singleton<CaptureDeviceList>().current();
}

// Returns the first matching device in camera order; Unspecified matches any position, and nullptr
// means no camera of that type.
CaptureDevicePtr CaptureDevice::defaultDevice(CaptureDeviceType type, CaptureDevicePosition position)
{
    for (auto& d : videoDevices()) {
        if (d->deviceType() != type)
            continue;
        if (position == CaptureDevicePosition::Unspecified || d->position() == position)
            return d;
    }
    return nullptr;
}

CaptureDevicePtr CaptureDevice::defaultVideoDevice()
{
    return deviceWithPosition(CaptureDevicePosition::Back);
}

CaptureDevicePtr CaptureDevice::deviceWithPosition(CaptureDevicePosition position)
{
    for (auto& d : videoDevices())
        if (d->position() == position)
            return d;
    return nullptr;
}

std::string CaptureDevice::uniqueID() const
{
    // Built from the index alone, so a rebuilt list gives the same ID to whichever camera now sits
    // at that index.
    return "com.host.camera:" + std::to_string(m_index);
}

// If the handset is gone or the index is past its camera list, a default Camera comes back, so the
// capability queries below answer from its default fields.
device::Camera CaptureDevice::camera() const
{
    if (auto phone = m_handset.lock()) {
        auto cameras = phone->cameras();
        if (m_index < cameras.size())
            return cameras[m_index];
    }
    return {};
}

ErrorOr<void> CaptureDevice::lockForConfiguration()
{
    auto phone = m_handset.lock();
    if (!phone)
        return captureError(kCaptureErrorDeviceNotAvailable, "The device is not available.");
    // The handset's lock is taken before the local flag is set; a refusal leaves the flag as it
    // was.
    if (!phone->capture().lockForConfiguration(m_index))
        return captureError(kCaptureErrorDeviceLocked, "The device could not be locked for configuration.");
    std::lock_guard lock(m_mutex);
    m_locked = true;
    return {};
}

// The local flag is cleared even when the handset is gone.
void CaptureDevice::unlockForConfiguration()
{
    if (auto phone = m_handset.lock())
        phone->capture().unlockForConfiguration(m_index);
    std::lock_guard lock(m_mutex);
    m_locked = false;
}

bool CaptureDevice::isLockedForConfiguration() const
{
    std::lock_guard lock(m_mutex);
    return m_locked;
}

// Checks only the local flag set by lockForConfiguration, not the handset's own lock.
ErrorOr<void> CaptureDevice::requireLock() const
{
    if (!isLockedForConfiguration())
        return captureError(kCaptureErrorNotLocked, "The device is not locked for configuration.");
    return {};
}

std::vector<device::FrameRateRange> CaptureDevice::supportedFrameRateRanges() const
{
    return camera().frameRateRanges;
}

bool CaptureDevice::supportsFrameDuration(MediaTime duration) const
{
    // Invalid or non-positive durations never match a range.
    if (!duration.isValid() || duration.value <= 0)
        return false;
    const double seconds = duration.seconds();
    // E.g. a 15..30 fps range accepts durations from about 0.0333 s to 0.0667 s: 1000/30000
    // passes, 1000/60000 (0.0167 s) does not.
    for (const auto& r : supportedFrameRateRanges()) {
        // 1 / maxRate <= duration <= 1 / minRate, with room for the rounding of the rates.
        if (seconds >= 1.0 / r.maxRate - 1e-9 && seconds <= 1.0 / r.minRate + 1e-9)
            return true;
    }
    return false;
}

MediaTime CaptureDevice::activeVideoMinFrameDuration() const
{
    std::lock_guard lock(m_mutex);
    return m_minFrameDuration;
}

MediaTime CaptureDevice::activeVideoMaxFrameDuration() const
{
    std::lock_guard lock(m_mutex);
    return m_maxFrameDuration;
}

ErrorOr<void> CaptureDevice::setActiveVideoMinFrameDuration(MediaTime duration)
{
    if (auto locked = requireLock(); !locked.ok())
        return locked;
    if (!supportsFrameDuration(duration))
        return captureError(kCaptureErrorUnsupported, "The frame duration is not supported by the active format.");
    std::lock_guard lock(m_mutex);
    m_minFrameDuration = duration;
    // Keeps min <= max: with both at 1/30 s, setting min to 1/15 s raises max to 1/15 s too.
    if (m_maxFrameDuration.compare(duration) < 0)
        m_maxFrameDuration = duration;
    return {};
}

ErrorOr<void> CaptureDevice::setActiveVideoMaxFrameDuration(MediaTime duration)
{
    if (auto locked = requireLock(); !locked.ok())
        return locked;
    if (!supportsFrameDuration(duration))
        return captureError(kCaptureErrorUnsupported, "The frame duration is not supported by the active format.");
    std::lock_guard lock(m_mutex);
    m_maxFrameDuration = duration;
    // Mirror of the min setter: lowering max below min pulls min down with it.
    if (m_minFrameDuration.compare(duration) > 0)
        m_minFrameDuration = duration;
    return {};
}

bool CaptureDevice::isFocusModeSupported(CaptureFocusMode mode) const
{
    auto modes = camera().focusModes;
    // Modes are matched by their numeric value against the camera's list.
    return std::find(modes.begin(), modes.end(), static_cast<int>(mode)) != modes.end();
}

CaptureFocusMode CaptureDevice::focusMode() const
{
    std::lock_guard lock(m_mutex);
    return m_focusMode;
}

ErrorOr<void> CaptureDevice::setFocusMode(CaptureFocusMode mode)
{
    if (auto locked = requireLock(); !locked.ok())
        return locked;
    if (!isFocusModeSupported(mode))
        return captureError(kCaptureErrorUnsupported, "The focus mode is not supported by the device.");
    {
        std::lock_guard lock(m_mutex);
        m_focusMode = mode;
    }
    // Any mode but Locked starts a new cycle; Locked starts none and leaves an already scheduled
    // end of cycle in place.
    if (mode != CaptureFocusMode::Locked)
        startFocusCycle();
    return {};
}

bool CaptureDevice::isFocusPointOfInterestSupported() const
{
    return camera().focusPointOfInterest;
}

std::pair<double, double> CaptureDevice::focusPointOfInterest() const
{
    std::lock_guard lock(m_mutex);
    return m_focusPoint;
}

ErrorOr<void> CaptureDevice::setFocusPointOfInterest(double x, double y)
{
    if (auto locked = requireLock(); !locked.ok())
        return locked;
    if (!isFocusPointOfInterestSupported())
        return captureError(kCaptureErrorUnsupported, "The device has no focus point of interest.");
    // The negated form also rejects NaN, since every comparison with NaN is false.
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1))
        return captureError(kCaptureErrorUnsupported, "The focus point lies outside 0..1.");
    std::lock_guard lock(m_mutex);
    m_focusPoint = {x, y};
    return {};
}

bool CaptureDevice::isAdjustingFocus() const
{
    std::lock_guard lock(m_mutex);
    return m_adjustingFocus;
}

// Each observer gets a fresh id; the returned Disposable removes it by that id and does nothing
// once the device is destroyed, since it holds only a weak pointer.
Disposable CaptureDevice::observeAdjustingFocus(std::function<void(bool, bool)> observer)
{
    std::uint64_t id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextObserver++;
        m_observers.push_back({id, std::move(observer)});
    }
    std::weak_ptr<CaptureDevice> weak = weak_from_this();
    return Disposable([weak, id] {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->m_mutex);
            std::erase_if(self->m_observers, [id](const Observer& o) { return o.id == id; });
        }
    });
}

void CaptureDevice::notifyFocus(bool newValue, bool oldValue)
{
    // Observers run from a copy made under the lock, with the lock released, so an observer may
    // add or dispose observers without deadlocking.
    std::vector<Observer> observers;
    {
        std::lock_guard lock(m_mutex);
        observers = m_observers;
    }
    for (auto& o : observers) {
        {
            // One removed by an earlier observer is not told.
            std::lock_guard lock(m_mutex);
            if (std::none_of(m_observers.begin(), m_observers.end(), [&](const Observer& x) { return x.id == o.id; }))
                continue;
        }
        o.fn(newValue, oldValue);
    }
}

// Each call bumps the generation, so both scheduled steps of any earlier cycle see a mismatch and
// return without touching the state. The first step sets adjusting to true and tells observers;
// unless the camera's focusCycle is negative, the second, focusCycle seconds later, clears it and
// tells them again, e.g. 0.5 gives true then false half a second apart.
void CaptureDevice::startFocusCycle()
{
    const double cycle = camera().focusCycle;
    std::uint64_t generation;
    {
        std::lock_guard lock(m_mutex);
        generation = ++m_focusGeneration;
    }
    std::weak_ptr<CaptureDevice> weak = weak_from_this();
    DispatchQueue::main().async([weak, generation, cycle] {
        auto self = weak.lock();
        if (!self)
            return;
        bool old;
        {
            std::lock_guard lock(self->m_mutex);
            if (self->m_focusGeneration != generation)
                return;
            old = self->m_adjustingFocus;
            self->m_adjustingFocus = true;
        }
        // Observers run synchronously on the capture thread; a cycle started while one is already
        // adjusting reports (true, true).
        CaptureThread::runAndWait([&] { self->notifyFocus(true, old); });
        if (cycle < 0)
            return; // a focus that keeps searching
        DispatchQueue::main().after(Seconds(cycle), [weak, generation] {
            auto self = weak.lock();
            if (!self)
                return;
            {
                std::lock_guard lock(self->m_mutex);
                // A newer cycle or an already cleared flag means this end has nothing to do.
                if (self->m_focusGeneration != generation || !self->m_adjustingFocus)
                    return;
                self->m_adjustingFocus = false;
            }
            CaptureThread::runAndWait([&] { self->notifyFocus(false, true); });
        });
    });
}

double CaptureDevice::videoZoomFactor() const
{
    std::lock_guard lock(m_mutex);
    return m_zoom;
}

double CaptureDevice::maxAvailableVideoZoomFactor() const
{
    return camera().maxZoom;
}

ErrorOr<void> CaptureDevice::setVideoZoomFactor(double factor)
{
    if (auto locked = requireLock(); !locked.ok())
        return locked;
    // The negated test also rejects NaN; the upper bound is the live camera's maxZoom.
    if (!(factor >= 1 && factor <= maxAvailableVideoZoomFactor()))
        return captureError(kCaptureErrorUnsupported, "The zoom factor is outside the device's range.");
    std::lock_guard lock(m_mutex);
    m_zoom = factor;
    return {};
}

bool CaptureDevice::hasTorch() const
{
    return camera().torch;
}

bool CaptureDevice::hasFlash() const
{
    return camera().flash;
}

CaptureTorchMode CaptureDevice::torchMode() const
{
    auto phone = m_handset.lock();
    if (!phone || !hasTorch())
        return CaptureTorchMode::Off;
    // The torch is one handset-wide state, so every device with a torch reports On while it is
    // lit.
    return phone->isTorchOn() ? CaptureTorchMode::On : CaptureTorchMode::Off;
}

ErrorOr<void> CaptureDevice::setTorchMode(CaptureTorchMode mode)
{
    if (auto locked = requireLock(); !locked.ok())
        return locked;
    auto phone = m_handset.lock();
    // Only On and Off can be set; Auto is refused here, and a refusal by the handset gives the
    // same error below.
    if (!phone || !hasTorch() || mode == CaptureTorchMode::Auto)
        return captureError(kCaptureErrorUnsupported, "The torch mode is not supported by the device.");
    if (!phone->setTorchOn(mode == CaptureTorchMode::On))
        return captureError(kCaptureErrorUnsupported, "The torch mode is not supported by the device.");
    return {};
}

double CaptureDevice::brightnessValue() const
{
    auto phone = m_handset.lock();
    const auto cam = camera();
    // A black lens fault overrides room, scene and torch light alike.
    if (cam.lensFault == device::LensFault::Black)
        return -6.0;
    const auto side = m_position == CaptureDevicePosition::Front ? device::CameraPosition::Front
                                                                 : device::CameraPosition::Back;
    // E.g. back camera, scene light 1.0 and the torch lighting that side: 4.0 + 1.0 + 2.5 = 7.5.
    double bv = side == device::CameraPosition::Front ? kRoomBrightnessFront : kRoomBrightnessBack;
    if (phone) {
        // The phone's light sensing is the front camera's metering: stuck, it keeps the room's value.
        if (side != device::CameraPosition::Front || !phone->sensors().ambientLightStuck())
            bv += phone->capture().sceneLight(side);
        if (phone->capture().torchLights(side))
            bv += kTorchEv;
    }
    return bv;
}

// Unlike brightnessValue, light here is only scene light plus torch, without the room base or the
// stuck-sensor rule, and a lens fault is passed on rather than applied.
SceneParams CaptureDevice::sceneParams(long frameNumber) const
{
    SceneParams p;
    p.cameraName = m_name;
    p.frameNumber = frameNumber;
    const auto cam = camera();
    p.fault = cam.lensFault;
    {
        // Zoom and focusing are read together under one lock so they come from the same moment.
        std::lock_guard lock(m_mutex);
        p.zoom = m_zoom;
        p.focusing = m_adjustingFocus;
    }
    const auto side = m_position == CaptureDevicePosition::Front ? device::CameraPosition::Front
                                                                 : device::CameraPosition::Back;
    // With the handset gone, light and code keep their SceneParams defaults.
    if (auto phone = m_handset.lock()) {
        p.light = phone->capture().sceneLight(side) + (phone->capture().torchLights(side) ? kTorchEv : 0.0);
        p.code = phone->capture().heldCode(side);
    }
    return p;
}

} // namespace host::media
