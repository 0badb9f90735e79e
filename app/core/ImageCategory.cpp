/*
 * Finds an image's average colour by summing its premultiplied pixels, and crops a scaled copy of
 * an image to an exact size. The other three functions hand their work straight to the host image
 * codec. premultipliedAt reads one pixel of either Gray8 or ARGB32 data, so averageColor works on
 * both formats. imageCompressTargetSize scales with the larger of the two factors so that both
 * sides reach the target. It then copies the centred window row by row into a new image.
 */
#include "app/core/ImageCategory.h"

#include "host/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Premultiplied components of one pixel, whatever the format.
struct Premultiplied {
    double r, g, b, a;
};

Premultiplied premultipliedAt(const host::ui::Image& image, int x, int y)
{
    // Rows are stride bytes apart, which can be more than width times bytes per pixel, so the row
    // start is found from the stride.
    const std::uint8_t* row = image.data() + static_cast<std::ptrdiff_t>(y) * image.stride();
    if (image.format() == host::ui::Image::Format::Gray8) {
        // Gray8 has no alpha, so the grey value fills all three colour components and alpha is
        // full (255).
        const double v = row[x];
        return {v, v, v, 255};
    }
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * x, 4); // cairo's ARGB32: one native-endian word, premultiplied
    // Taking the components by shifting the whole word keeps their order independent of the
    // machine's byte order.
    return {static_cast<double>((pixel >> 16) & 0xff), static_cast<double>((pixel >> 8) & 0xff),
            static_cast<double>(pixel & 0xff), static_cast<double>(pixel >> 24)};
}

} // namespace

host::ui::Color ImageCategory::averageColor(const host::ui::Image& image)
{
    // A null image gives transparent black without reading any pixels.
    if (image.isNull())
        return host::ui::Color(0, 0, 0, 0);
    // Drawing the whole image into one pixel averages its premultiplied pixels over the area.
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            auto p = premultipliedAt(image, x, y);
            r += p.r;
            g += p.g;
            b += p.b;
            a += p.a;
        }
    }
    // Dividing each sum by the pixel count and rounding gives the mean component on the 0–255
    // scale, as one byte pixel would hold it.
    const double count = static_cast<double>(image.width()) * image.height();
    const double pr = std::round(r / count), pg = std::round(g / count), pb = std::round(b / count);
    const double pa = std::round(a / count);
    // With a zero average alpha, the components are returned unscaled instead of being multiplied
    // by zero.
    if (pa == 0)
        return host::ui::Color(pr / 255, pg / 255, pb / 255, 0);
    // The premultiplied means are scaled by alpha once more. For example, means of 128, 64, 0 with
    // alpha 128 give alpha ≈0.502 and red 128·0.502/255 ≈ 0.252.
    const double alpha = pa / 255;
    return host::ui::Color(pr * alpha / 255, pg * alpha / 255, pb * alpha / 255, alpha);
}

host::ui::Image ImageCategory::imageCompressTargetSize(const host::ui::Image& image, host::ui::Size size)
{
    // Sides are rounded and at least 1, so the result never has a zero size, even for a null
    // image.
    const int targetWidth = std::max(1, static_cast<int>(std::lround(size.width)));
    const int targetHeight = std::max(1, static_cast<int>(std::lround(size.height)));
    if (image.isNull())
        return host::ui::Image(targetWidth, targetHeight);
    // The larger factor makes both sides cover the target. For example, a 200×100 image into
    // 100×100 gives factor max(0.5, 1) = 1, a 200×100 scaled copy, left 50 and top 0.
    const double factor = std::max(size.width / image.pointWidth(), size.height / image.pointHeight());
    // Taking the max with the target keeps the copy below from running short of source rows or
    // columns after rounding.
    const int scaledWidth = std::max(targetWidth, static_cast<int>(std::ceil(image.pointWidth() * factor)));
    const int scaledHeight = std::max(targetHeight, static_cast<int>(std::ceil(image.pointHeight() * factor)));
    host::ui::Image scaled =
        host::ui::scaledImage(image, scaledWidth, scaledHeight, host::ui::Interpolation::Smooth, 1.0);
    // Centred on the axis that overflows.
    const int left = (scaledWidth - targetWidth) / 2;
    const int top = (scaledHeight - targetHeight) / 2;
    host::ui::Image result(targetWidth, targetHeight, scaled.format(), 1.0);
    const int bytesPerPixel = scaled.format() == host::ui::Image::Format::Gray8 ? 1 : 4;
    // Each result row copies targetWidth pixels, starting at column left of scaled row top + y.
    for (int y = 0; y < targetHeight; ++y)
        std::memcpy(result.data() + static_cast<std::ptrdiff_t>(y) * result.stride(),
                    scaled.data() + static_cast<std::ptrdiff_t>(y + top) * scaled.stride() + left * bytesPerPixel,
                    static_cast<std::size_t>(targetWidth) * bytesPerPixel);
    return result;
}

host::ui::Size ImageCategory::sk_ImageSize(const host::ui::Image& image)
{
    return host::ui::jpegCompressionSize(host::ui::Size{image.pointWidth(), image.pointHeight()});
}

host::ui::Image ImageCategory::resizedImage(const host::ui::Image& image, host::ui::Size size)
{
    return host::ui::resizedImage(image, size);
}

std::vector<std::uint8_t> ImageCategory::compressImage(const host::ui::Image& image, double targetKilobytes)
{
    return host::ui::compressedJpegData(image, targetKilobytes);
}
