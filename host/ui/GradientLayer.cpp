/*
 * Paints the layer's axial gradient with cairo. No colours draws nothing, one colour fills the
 * bounds flat, and two or more become a linear pattern between the unit start and end points
 * scaled into the bounds, with every stop's alpha multiplied by the context's alpha.
 */
#include "host/ui/GradientLayer.h"

#include "host/graphics/GraphicsContext.h"

#include <cairo.h>

namespace host::ui {

void GradientLayer::drawInContext(GraphicsContext& gc) const
{
    if (m_colors.empty())
        return;
    Rect b = bounds();
    cairo_t* cr = gc.cairo();
    double alpha = gc.alpha();
    if (m_colors.size() == 1) {
        gc.setFillColor(m_colors[0]);
        gc.fillRect(b);
        return;
    }
    // Unit points map into the bounds: with bounds (0, 0, 100, 40) and the default points (0.5, 0)
    // and (0.5, 1), the line runs from (50, 0) to (50, 40).
    cairo_pattern_t* p = cairo_pattern_create_linear(b.x() + m_start.x * b.width(), b.y() + m_start.y * b.height(),
                                                     b.x() + m_end.x * b.width(), b.y() + m_end.y * b.height());
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        // A colour with no matching location is spread evenly: three colours and no locations give
        // stops at 0, 0.5 and 1.
        double at = i < m_locations.size() ? m_locations[i] : double(i) / double(m_colors.size() - 1);
        const Color& c = m_colors[i];
        cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a * alpha);
    }
    cairo_save(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(p);
}

} // namespace host::ui
