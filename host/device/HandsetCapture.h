#pragma once
// The capture devices of the simulated phone: its cameras and the torch on the default video device
// (the first back camera), which changes only while the device is locked for configuration.
//
// It also holds what the cameras look at (the scene, per side of the phone), which tests and the
// operator change: the light (in EV steps: a hand over the top of the phone darkens the front side),
// a code held in front of a camera, and stills that the next captures of a side return instead of
// a picture of the scene (a test that needs a JPEG of an exact size). host/media draws frames from it.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace host::device {

class HandsetCapture {
public:
    explicit HandsetCapture(const HandsetProfile& profile) : m_state(State{profile.cameras, false, false, {}, {}, {}}) {}

    std::vector<Camera> cameras() const;
    bool hasTorch() const;
    // Fails without a back camera or when the profile says the lock fails.
    bool lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;
    // Changes the torch only while the device is locked and has a torch; answers whether it did.
    bool setTorchOn(bool on);
    bool isTorchOn() const;
    // The application went to the background: the torch goes out, as the platform's does.
    void torchOut();

    // ---- per camera (index into cameras()) ----
    // Fails for an index out of range or when the profile says the lock fails. The default video
    // device's lock is the torch's lock above.
    bool lockForConfiguration(std::size_t index);
    void unlockForConfiguration(std::size_t index);
    void setLensFault(std::size_t index, LensFault fault);
    // Whether the torch lights the scene of a side now (on, and not dead).
    bool torchLights(CameraPosition side) const;

    // ---- the scene ----
    // What a held code is printed as; every one is drawn, whether or not a camera's reader knows it.
    enum class CodeSymbology {
        QRCode, Code128, UPCE, Code39, EAN13, EAN8, Code93, Interleaved2of5, ITF14, PDF417, Aztec, DataMatrix
    };
    struct HeldCode {
        std::string text;
        CodeSymbology symbology = CodeSymbology::QRCode;
    };
    // The scene light of a side in EV steps relative to the room (0); -4 is a hand over the lens.
    double sceneLight(CameraPosition side) const;
    void setSceneLight(CameraPosition side, double ev);
    void holdCode(CameraPosition side, std::string text, CodeSymbology symbology = CodeSymbology::QRCode);
    void takeAwayCode(CameraPosition side);
    std::optional<HeldCode> heldCode(CameraPosition side) const;
    // The next still captures of that side answer these bytes, one each, in order.
    void injectStill(CameraPosition side, std::vector<std::uint8_t> jpeg);
    std::optional<std::vector<std::uint8_t>> takeInjectedStill(CameraPosition side);

    void store(HandsetProfile& into) const { into.cameras = cameras(); }
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct Side {
        double light = 0;
        std::optional<HeldCode> code;
        std::deque<std::vector<std::uint8_t>> stills;
    };
    struct State {
        std::vector<Camera> cameras;
        bool locked = false;
        bool torchOn = false;
        std::vector<bool> lockedCameras;
        Side back, front;
        Side& side(CameraPosition p) { return p == CameraPosition::Front ? front : back; }
        const Side& side(CameraPosition p) const { return p == CameraPosition::Front ? front : back; }
    };
    Guarded<State> m_state;
};

} // namespace host::device
