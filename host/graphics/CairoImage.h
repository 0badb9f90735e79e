#pragma once
// Internal to the view layer's .cpp files: an Image seen as a cairo surface (grey images are
// converted to ARGB32 first). Keeps cairo out of every public header.
#include "host/graphics/Image.h"

#include <cairo.h>

namespace host::ui {

class CairoImageSurface {
public:
    explicit CairoImageSurface(const Image& image);
    ~CairoImageSurface();
    CairoImageSurface(const CairoImageSurface&) = delete;
    CairoImageSurface& operator=(const CairoImageSurface&) = delete;
    cairo_surface_t* surface() const { return m_surface; }

private:
    Image m_converted;
    cairo_surface_t* m_surface = nullptr;
};

} // namespace host::ui
