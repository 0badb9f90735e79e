/*
 * Renders a text as a QR code or a Code 128 module image and scales it into a fixed pixel box.
 * Both paths go through fitted. fitted keeps the aspect ratio with one factor and turns the image
 * grey before scaling. An encoder failure yields null.
 */
#include "app/baselib/KelvoStringImageCategory.h"

#include "host/graphics/Barcode.h"
#include "host/graphics/ImageCodec.h"
#include "host/graphics/QRCode.h"

#include <algorithm>
#include <cmath>

using namespace host::ui;

namespace {

// The generator's bars are this many pixels high (the platform's default barcode height).
constexpr int kBarcodeGeneratorHeight = 32;

ImagePtr fitted(const Image& modules, double boxWidth, double boxHeight)
{
    // The smaller ratio keeps the whole symbol inside the box. For example, a 100 x 32 barcode in
    // 470 x 150 gives min(4.7, 4.6875), which scales it to 468 x 150.
    const double factor = std::min(boxWidth / modules.width(), boxHeight / modules.height());
    // The max keeps each side at least one pixel, however small the box.
    const int width = std::max(1, static_cast<int>(modules.width() * factor));
    const int height = std::max(1, static_cast<int>(modules.height() * factor));
    return std::make_shared<Image>(scaledImage(grayImage(modules), width, height, Interpolation::None, 1.0));
}

} // namespace

ImagePtr KelvoStringImageCategory::qrImage(std::string_view text)
{
    auto modules = QRCode::modules(text, QRCode::ErrorCorrection::H);
    if (!modules)
        return nullptr;
    return fitted(modules.value(), 200, 200);
}

ImagePtr KelvoStringImageCategory::barImage(std::string_view text)
{
    // The last argument is the quiet space, given as 0.
    auto modules = Barcode::code128Modules(text, kBarcodeGeneratorHeight, 0);
    if (!modules)
        return nullptr;
    return fitted(modules.value(), 470, 150);
}
