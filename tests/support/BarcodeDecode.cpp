#include "tests/support/BarcodeDecode.h"

#include <zbar.h>

#include <cstdint>
#include <cstring>

namespace testsupport {

namespace {

// Packed 8-bit grey, one byte per pixel, as zbar's Y800 wants it. Only the inline accessors of
// Image are used, so this library does not need the view layer.
std::vector<std::uint8_t> packedGray(const host::ui::Image& image)
{
    const int w = image.width(), h = image.height();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * image.stride();
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * w;
        if (image.format() == host::ui::Image::Format::Gray8) {
            std::memcpy(dst, row, w);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, row + x * 4, 4);
            unsigned a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
            // Premultiplied colour over a white screen.
            r += 255 - a;
            g += 255 - a;
            b += 255 - a;
            dst[x] = static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
        }
    }
    return out;
}

} // namespace

std::vector<Decoded> decodeBarcodes(const host::ui::Image& image)
{
    // zbar.h declares its C interface inside namespace zbar when compiled as C++.
    using namespace zbar;
    std::vector<Decoded> found;
    if (image.isNull())
        return found;
    std::vector<std::uint8_t> gray = packedGray(image);

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // Only the symbologies our screens draw. With every reader on, the EAN-2 add-on reader finds a
    // two-digit "code" in a row of QR modules now and then (the tokens, and so the modules, differ on
    // every run), and a screen holding one QR code reads back as two.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_CODE128, ZBAR_CFG_ENABLE, 1);
    // Our QR codes carry UTF-8 bytes; keep zbar from guessing another character set.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);

    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, image.width(), image.height());
    zbar_image_set_data(zimage, gray.data(), gray.size(), nullptr);

    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage); symbol;
             symbol = zbar_symbol_next(symbol)) {
            Decoded decoded;
            switch (zbar_symbol_get_type(symbol)) {
            case ZBAR_QRCODE:
                decoded.type = Decoded::Type::QrCode;
                break;
            case ZBAR_CODE128:
                decoded.type = Decoded::Type::Code128;
                break;
            default:
                decoded.type = Decoded::Type::Other;
                break;
            }
            decoded.text.assign(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
            found.push_back(std::move(decoded));
        }
    }
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

} // namespace testsupport
