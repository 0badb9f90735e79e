/*
 * Builds zero-filled bitmaps and reads single pixels back as straight RGBA.
 */
#include "host/graphics/Image.h"

#include <cstring>

namespace host::ui {

Image::Image(int width, int height, Format format, double scale)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_scale(scale), m_format(format)
{
    // cairo wants rows aligned to 4 bytes for both formats.
    int bpp = format == Format::ARGB32 ? 4 : 1;
    // A 5-pixel grey row needs 5 bytes and is padded to 8; ARGB32 rows are always whole words
    // already.
    m_stride = ((m_width * bpp) + 3) & ~3;
    m_pixels.assign(static_cast<std::size_t>(m_stride) * m_height, 0);
}

Image::Rgba Image::pixel(int x, int y) const
{
    // Pixels outside the image read as transparent black rather than failing.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {0, 0, 0, 0};
    const std::uint8_t* row = m_pixels.data() + static_cast<std::size_t>(y) * m_stride;
    if (m_format == Format::Gray8) {
        auto v = row[x];
        return {v, v, v, 255};
    }
    std::uint32_t argb;
    // The pixel is read as one native-endian word, so the shifts pick channels whatever the byte
    // order.
    std::memcpy(&argb, row + x * 4, 4);
    std::uint8_t a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    if (a == 0)
        return {0, 0, 0, 0};
    if (a < 255) {
        // Undoes premultiplication with rounding: r 64 at a 128 gives (16320 + 64) / 128 = 128.
        r = static_cast<std::uint8_t>((r * 255 + a / 2) / a);
        g = static_cast<std::uint8_t>((g * 255 + a / 2) / a);
        b = static_cast<std::uint8_t>((b * 255 + a / 2) / a);
    }
    return {r, g, b, a};
}

} // namespace host::ui
