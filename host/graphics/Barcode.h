#pragma once
// Code 128 barcodes (zint) as grey images of bars.
#include "host/foundation/ErrorOr.h"
#include "host/graphics/Image.h"

#include <string_view>

namespace host::ui {

class Barcode {
public:
    // Light modules each side of the bars in code128Image: the symbology's minimum quiet zone.
    static constexpr int kQuietZone = 10;

    // The bars of the UTF-8 text as a Gray8 image of one pixel per module (0 dark, 255 light), height
    // rows tall (at least 1), with quietZone light modules left and right, at scale 1. Fails for an
    // empty text and for characters that Code 128 cannot carry (anything beyond ISO 8859-1).
    static ErrorOr<Image> code128Modules(std::string_view utf8Text, int height, int quietZone = 0);

    // The code fitted to a requested size in pixels: every module widened by the same whole number
    // of pixels, as many as the requested width allows with the quiet zones included (at least one),
    // and the bars centred. The image is max(requestedWidth, modules + quiet zones) wide and
    // max(1, requestedHeight) tall, at scale 1.
    static ErrorOr<Image> code128Image(std::string_view utf8Text, int requestedWidth, int requestedHeight);
};

} // namespace host::ui
