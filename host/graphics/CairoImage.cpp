/*
 * Wraps an Image's pixels in a cairo image surface for drawing, first converting grey images into
 * an owned ARGB32 copy. The surface borrows the pixels instead of copying them, so the Image or
 * m_converted must outlive it; the destructor releases it, and a failed creation leaves surface()
 * null.
 */
#include "host/graphics/CairoImage.h"

#include <cstring>

namespace host::ui {

CairoImageSurface::CairoImageSurface(const Image& image)
{
    if (image.isNull())
        return;
    const Image* src = &image;
    if (image.format() == Image::Format::Gray8) {
        m_converted = Image(image.width(), image.height(), Image::Format::ARGB32, image.scale());
        for (int y = 0; y < image.height(); ++y) {
            const std::uint8_t* in = image.data() + static_cast<std::size_t>(y) * image.stride();
            std::uint8_t* out = m_converted.data() + static_cast<std::size_t>(y) * m_converted.stride();
            for (int x = 0; x < image.width(); ++x) {
                std::uint32_t v = in[x];
                // Each grey byte becomes an opaque pixel with that value in red, green and blue;
                // storing a native-endian uint32 matches cairo's ARGB32 layout.
                std::uint32_t argb = 0xff000000u | (v << 16) | (v << 8) | v;
                std::memcpy(out + x * 4, &argb, 4);
            }
        }
        src = &m_converted;
    }
    // cairo only reads from a source surface; the const_cast never leads to a write.
    m_surface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(src->data()), CAIRO_FORMAT_ARGB32,
                                                    src->width(), src->height(), src->stride());
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
}

CairoImageSurface::~CairoImageSurface()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

} // namespace host::ui
