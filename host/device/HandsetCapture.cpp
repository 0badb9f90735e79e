#include "host/device/HandsetCapture.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

namespace {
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

ErrorOr<void> HandsetCapture::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.cameras = s.cameras; },
        [](const HandsetProfile& p, State& s) { s.cameras = p.cameras; });
}

} // namespace host::device
