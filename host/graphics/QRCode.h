#pragma once
// QR codes (libqrencode, 8-bit byte mode carrying the text's UTF-8 bytes) as grey images that
// scanners read off the screen.
#include "host/foundation/ErrorOr.h"
#include "host/graphics/Image.h"

#include <string_view>

namespace host::ui {

class QRCode {
public:
    enum class ErrorCorrection { L, M, Q, H };

    // Light margin, in modules, that the generated image carries round the symbol. Narrow on
    // purpose: the screens that show codes are light themselves and a 200-point code keeps its modules large.
    static constexpr int kDefaultQuietZone = 1;

    // The symbol as a Gray8 image of one pixel per module (0 dark, 255 light) with quietZone light
    // modules on every side, at scale 1. Fails for an empty text and for one beyond the capacity of
    // the largest symbol at that level.
    static ErrorOr<Image> modules(std::string_view utf8Text, ErrorCorrection level = ErrorCorrection::M,
        int quietZone = kDefaultQuietZone);

    // modules() sharply scaled into a square of size points (see sharpScaledImage): a grey image of
    // size x size points, pure black and white, with scale pixels per point.
    static ErrorOr<Image> image(std::string_view utf8Text, ErrorCorrection level, double size, double scale = 1.0,
        int quietZone = kDefaultQuietZone);
};

} // namespace host::ui
