#pragma once
// The test scene a simulated camera looks at, drawn with cairo: colour patches, a grey wedge, the
// camera's name and a frame counter, and a code when the handset holds one in front of the camera.
// The picture follows the camera: the zoom factor enlarges it about the centre, a focus cycle makes it
// soft, the lens fault blurs it, spots it or blacks it out, and the scene light (EV steps, the torch
// included) darkens or brightens it.
#include "host/device/HandsetCapture.h"

#include <cstdint>
#include <optional>
#include <string>

struct _cairo;

namespace host::media {

struct SceneParams {
    std::string cameraName;
    long frameNumber = 0;
    double zoom = 1;
    bool focusing = false;
    device::LensFault fault = device::LensFault::None;
    double light = 0; // EV steps relative to the room
    std::optional<device::HandsetCapture::HeldCode> code;
};

class CaptureScene {
public:
    // Draws the scene into the rectangle (0, 0, width, height) of a cairo context.
    static void draw(_cairo* cr, double width, double height, const SceneParams& params);
    // Draws the scene into BGRA pixels (cairo's ARGB32 memory order), rows of stride bytes.
    static void render(std::uint8_t* bgra, int width, int height, int stride, const SceneParams& params);
};

} // namespace host::media
