#pragma once
// Barcodes (zint) as grey images of modules: Code 128 for our own screens, and the other symbologies a
// camera may be shown.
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

    // Symbologies that can be drawn through symbolModules (Code 128 and QR codes have their own drawing).
    enum class Symbology { UPCE, Code39, EAN13, EAN8, Code93, Interleaved2of5, ITF14, PDF417, Aztec, DataMatrix };
    // The symbol of the data bytes, one pixel per module, with quietZone light modules on every side.
    // A linear symbol is one row (its bars, without the human-readable text or bearer bars); a stacked or
    // matrix symbol has all its rows. The data is as that symbology takes it (digits for the EAN/UPC
    // family and ITF, the check digit added by the encoder); fails when the encoder refuses it.
    static ErrorOr<Image> symbolModules(Symbology symbology, std::string_view data, int quietZone = 0);
};

} // namespace host::ui
