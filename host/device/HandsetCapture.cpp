/*
 * Implements the capture facility over one locked State holding the profile's cameras, the torch
 * and its configuration lock, per-camera locks and the scene of each side. The torch belongs to
 * the default video device, so the unindexed lock, setTorchOn and torchLights all look that device
 * up again on every call. The indexed locks keep the torch lock in step when their index is that
 * device. The scene's light, held code and queued stills are read by host/media.
 */
#include "host/device/HandsetCapture.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

namespace {
// The first back camera in profile order, or null when there is none.
const Camera* defaultVideoDevice(const std::vector<Camera>& cameras)
{
    for (const auto& camera : cameras)
        if (camera.position == CameraPosition::Back)
            return &camera;
    return nullptr;
}
} // namespace

std::vector<Camera> HandsetCapture::cameras() const
{
    return m_state.with([](const State& s) { return s.cameras; });
}

bool HandsetCapture::hasTorch() const
{
    return m_state.with([](const State& s) {
        const Camera* device = defaultVideoDevice(s.cameras);
        return device && device->torch;
    });
}

bool HandsetCapture::lockForConfiguration()
{
    return m_state.with([](State& s) {
        const Camera* device = defaultVideoDevice(s.cameras);
        // This sets only the torch's flag and leaves the per-camera entries untouched.
        if (!device || device->torchLockFails)
            return false;
        s.locked = true;
        return true;
    });
}

void HandsetCapture::unlockForConfiguration()
{
    m_state.with([](State& s) { s.locked = false; });
}

bool HandsetCapture::isLockedForConfiguration() const
{
    return m_state.with([](const State& s) { return s.locked; });
}

bool HandsetCapture::setTorchOn(bool on)
{
    return m_state.with([on](State& s) {
        const Camera* device = defaultVideoDevice(s.cameras);
        // A request that is refused leaves the torch as it was; turning it off also needs the
        // lock.
        if (!device || !device->torch || !s.locked)
            return false;
        s.torchOn = on;
        return true;
    });
}

bool HandsetCapture::isTorchOn() const
{
    return m_state.with([](const State& s) { return s.torchOn; });
}

void HandsetCapture::torchOut()
{
    m_state.with([](State& s) { s.torchOn = false; });
}

bool HandsetCapture::lockForConfiguration(std::size_t index)
{
    return m_state.with([index](State& s) {
        if (index >= s.cameras.size() || s.cameras[index].torchLockFails)
            return false;
        // The per-camera flags grow to the camera count on the first indexed lock. The unlock
        // below ignores indices beyond their size.
        if (s.lockedCameras.size() < s.cameras.size())
            s.lockedCameras.resize(s.cameras.size());
        s.lockedCameras[index] = true;
        // Comparing addresses tells whether this index is the default video device; if it is, the
        // torch's lock is taken as well.
        if (&s.cameras[index] == defaultVideoDevice(s.cameras))
            s.locked = true;
        return true;
    });
}

void HandsetCapture::unlockForConfiguration(std::size_t index)
{
    m_state.with([index](State& s) {
        if (index < s.lockedCameras.size())
            s.lockedCameras[index] = false;
        // Unlocking the default video device by index also releases the torch's lock, even one
        // taken without an index.
        if (index < s.cameras.size() && &s.cameras[index] == defaultVideoDevice(s.cameras))
            s.locked = false;
    });
}

void HandsetCapture::setLensFault(std::size_t index, LensFault fault)
{
    m_state.with([&](State& s) {
        // An index out of range is ignored.
        if (index < s.cameras.size())
            s.cameras[index].lensFault = fault;
    });
}

bool HandsetCapture::torchLights(CameraPosition side) const
{
    return m_state.with([side](const State& s) {
        const Camera* device = defaultVideoDevice(s.cameras);
        // Only the back side is lit, and only while the torch is on, present and not dead. A dead
        // torch can still read as on through isTorchOn.
        return side == CameraPosition::Back && device && device->torch && !device->torchDead && s.torchOn;
    });
}

double HandsetCapture::sceneLight(CameraPosition side) const
{
    // side() maps any position other than Front to the back scene.
    return m_state.with([side](const State& s) { return s.side(side).light; });
}

void HandsetCapture::setSceneLight(CameraPosition side, double ev)
{
    m_state.with([&](State& s) { s.side(side).light = ev; });
}

void HandsetCapture::holdCode(CameraPosition side, std::string text, CodeSymbology symbology)
{
    m_state.with([&](State& s) { s.side(side).code = HeldCode{std::move(text), symbology}; });
}

void HandsetCapture::takeAwayCode(CameraPosition side)
{
    m_state.with([&](State& s) { s.side(side).code.reset(); });
}

std::optional<HandsetCapture::HeldCode> HandsetCapture::heldCode(CameraPosition side) const
{
    return m_state.with([side](const State& s) { return s.side(side).code; });
}

void HandsetCapture::injectStill(CameraPosition side, std::vector<std::uint8_t> jpeg)
{
    m_state.with([&](State& s) { s.side(side).stills.push_back(std::move(jpeg)); });
}

std::optional<std::vector<std::uint8_t>> HandsetCapture::takeInjectedStill(CameraPosition side)
{
    return m_state.with([side](State& s) -> std::optional<std::vector<std::uint8_t>> {
        auto& stills = s.side(side).stills;
        if (stills.empty())
            return std::nullopt;
        // The bytes are moved out before pop_front, so each still is answered once, in the order
        // it was injected.
        auto bytes = std::move(stills.front());
        stills.pop_front();
        return bytes;
    });
}

ErrorOr<void> HandsetCapture::overlay(const nlohmann::json& patch)
{
    // Both conversions touch only the cameras. The locks, the torch and the scenes stay as they
    // are.
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.cameras = s.cameras; },
        [](const HandsetProfile& p, State& s) { s.cameras = p.cameras; });
}

} // namespace host::device
