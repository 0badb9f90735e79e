#pragma once
// Code images of a text: a QR code (error correction H) fitted into 200 x 200 pixels and a Code 128
// barcode (no quiet space) fitted into 470 x 150 pixels, each scaled by one whole-image factor without
// interpolation, so modules stay sharp, in 8-bit grey.
#include "host/graphics/Image.h"

#include <string_view>

class KelvoStringImageCategory {
public:
    KelvoStringImageCategory() = delete;

    // Null when the text cannot be encoded (empty, or beyond the symbol's capacity or character set).
    static host::ui::ImagePtr qrImage(std::string_view text);
    static host::ui::ImagePtr barImage(std::string_view text);
};
