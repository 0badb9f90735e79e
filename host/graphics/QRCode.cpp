/*
 * Turns text into QR symbols. modules() hands the text's bytes to libqrencode, copies the module
 * grid it returns into a white Gray8 image with a light margin, and turns encoder failures into an
 * Error carrying errno. image() passes that grid to sharpScaledImage, so each module becomes an
 * equal square block of pixels.
 */
#include "host/graphics/QRCode.h"

#include "host/graphics/ImageCodec.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host::ui {

namespace {

// Maps the enum one to one. The trailing return covers only a value outside the four named cases
// and falls back to M, the default level of modules().
QRecLevel qrLevel(QRCode::ErrorCorrection level)
{
    switch (level) {
    case QRCode::ErrorCorrection::L:
        return QR_ECLEVEL_L;
    case QRCode::ErrorCorrection::M:
        return QR_ECLEVEL_M;
    case QRCode::ErrorCorrection::Q:
        return QR_ECLEVEL_Q;
    case QRCode::ErrorCorrection::H:
        return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_M;
}

} // namespace

ErrorOr<Image> QRCode::modules(std::string_view utf8Text, ErrorCorrection level, int quietZone)
{
    if (utf8Text.empty())
        return Error{-1, "QR code of an empty text"};
    quietZone = std::max(quietZone, 0);
    // errno is cleared first because the encoder reports why it failed only through errno, and a
    // leftover value would be misreported. ERANGE means the data exceeds the largest symbol at
    // this level.
    errno = 0;
    // Byte mode over the raw bytes (embedded NULs included), version chosen by the length.
    QRcode* code = QRcode_encodeData(static_cast<int>(utf8Text.size()),
        reinterpret_cast<const unsigned char*>(utf8Text.data()), 0, qrLevel(level));
    if (!code) {
        int err = errno;
        if (err == ERANGE)
            return Error{err, "text too long for a QR code"};
        return Error{err ? err : -1, std::string("QR encoding failed: ") + std::strerror(err)};
    }
    // Example: a 21-module symbol with quietZone 1 gives a 23 x 23 image, and module (0,0) lands
    // on pixel (1,1).
    const int side = code->width + 2 * quietZone;
    Image image(side, side, Image::Format::Gray8, 1.0);
    // Everything starts light, so the quiet zone needs no separate pass and only dark modules are
    // written below.
    std::memset(image.data(), 255, image.byteCount());
    for (int y = 0; y < code->width; ++y) {
        // The row is offset by the quiet zone both down and across. Stride is used because image
        // rows may be wider than the symbol.
        std::uint8_t* row = image.data() + static_cast<std::size_t>(y + quietZone) * image.stride() + quietZone;
        const unsigned char* src = code->data + static_cast<std::size_t>(y) * code->width;
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte is the module's colour; the other bits describe its role.
            if (src[x] & 1)
                row[x] = 0;
        }
    }
    QRcode_free(code);
    return image;
}

ErrorOr<Image> QRCode::image(std::string_view utf8Text, ErrorCorrection level, double size, double scale,
    int quietZone)
{
    auto generated = modules(utf8Text, level, quietZone);
    if (!generated)
        return generated.error();
    return sharpScaledImage(*generated, size, scale);
}

} // namespace host::ui
