/*
 * Draws the view layer onto a cairo context and renders it into images. GraphicsContext keeps
 * colours, alpha, blend mode, line and dash settings and interpolation in m_state, and saveState
 * pushes a copy of it beside each cairo_save, so save and restore must come in pairs. Each drawing
 * call wraps itself in cairo_save and cairo_restore, sets the operator and source from m_state,
 * rebuilds the BezierPath in cairo and fills, strokes or clips it. ImageContext owns an ARGB32
 * image, a cairo surface over its pixels and a GraphicsContext drawing onto them.
 */
#include "host/graphics/GraphicsContext.h"

#include "host/graphics/CairoImage.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace host::ui {

GraphicsContext::GraphicsContext(_cairo* cr) : m_cr(cr) {}

void GraphicsContext::saveState()
{
    cairo_save(m_cr);
    m_saved.push_back(m_state);
}

void GraphicsContext::restoreState()
{
    cairo_restore(m_cr);
    // cairo_restore runs on every call, but m_state only changes when a saved copy exists, so an
    // unmatched restore leaves it as it is.
    if (!m_saved.empty()) {
        m_state = m_saved.back();
        m_saved.pop_back();
    }
}

// Transforms go straight to cairo, so saveState and restoreState cover them through cairo's own
// stack.
void GraphicsContext::translate(double x, double y) { cairo_translate(m_cr, x, y); }
void GraphicsContext::scale(double sx, double sy) { cairo_scale(m_cr, sx, sy); }
void GraphicsContext::rotate(double radians) { cairo_rotate(m_cr, radians); }

void GraphicsContext::concat(const AffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &m);
}

AffineTransform GraphicsContext::currentTransform() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // cairo's xx, yx, xy, yy, x0 and y0 are a, b, c, d, tx and ty, in that order.
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void GraphicsContext::setLineDash(std::vector<double> lengths, double phase)
{
    // The dash is only stored here and takes effect on later strokes; an empty list means solid
    // lines.
    m_state.dash = std::move(lengths);
    m_state.dashPhase = phase;
}

static cairo_operator_t toCairo(BlendMode m)
{
    switch (m) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::Xor: return CAIRO_OPERATOR_XOR;
    }
    // Reached only for a value outside the enumerators; it falls back to normal drawing.
    return CAIRO_OPERATOR_OVER;
}

void GraphicsContext::applySource(const Color& c)
{
    // The context's alpha multiplies the colour's own, e.g. a colour at 0.5 under alpha 0.4 draws
    // at 0.2.
    cairo_set_source_rgba(m_cr, c.r, c.g, c.b, c.a * m_state.alpha);
}

void GraphicsContext::applyOperator() { cairo_set_operator(m_cr, toCairo(m_state.blend)); }

void GraphicsContext::buildPath(const BezierPath& path)
{
    // Starting a new path drops anything left from earlier calls, so elements never join a
    // previous path.
    cairo_new_path(m_cr);
    for (const auto& e : path.elements()) {
        using K = BezierPath::Element::Kind;
        switch (e.kind) {
        case K::MoveTo:
            cairo_move_to(m_cr, e.p.x, e.p.y);
            break;
        case K::LineTo:
            cairo_line_to(m_cr, e.p.x, e.p.y);
            break;
        case K::QuadCurveTo: {
            double x0, y0;
            // Without a current point the curve starts at its own end point.
            if (!cairo_has_current_point(m_cr))
                cairo_move_to(m_cr, e.p.x, e.p.y);
            cairo_get_current_point(m_cr, &x0, &y0);
            // The quadratic becomes a cubic whose control points lie two thirds of the way from
            // each end towards c1; start (0,0), control (3,3) and end (6,0) give (2,2) and (4,2).
            cairo_curve_to(m_cr, x0 + 2.0 / 3 * (e.c1.x - x0), y0 + 2.0 / 3 * (e.c1.y - y0),
                           e.p.x + 2.0 / 3 * (e.c1.x - e.p.x), e.p.y + 2.0 / 3 * (e.c1.y - e.p.y), e.p.x, e.p.y);
            break;
        }
        case K::CurveTo:
            // Without a current point the curve starts at its first control point.
            if (!cairo_has_current_point(m_cr))
                cairo_move_to(m_cr, e.c1.x, e.c1.y);
            cairo_curve_to(m_cr, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.p.x, e.p.y);
            break;
        case K::Arc:
            // A zero or negative radius adds nothing, not even the line to the arc's start.
            if (e.radius <= 0)
                break;
            if (e.clockwise) {
                double end = e.endAngle;
                // A sweep of a full turn or more draws the whole circle once.
                if (end - e.startAngle >= 2 * M_PI)
                    end = e.startAngle + 2 * M_PI;
                // cairo_arc also draws a line from the current point to the arc's start, as addArc
                // describes. Example: start 0 and end 7*pi are cut to end 2*pi, one full circle.
                cairo_arc(m_cr, e.center.x, e.center.y, e.radius, e.startAngle, end);
            } else {
                double end = e.endAngle;
                if (e.startAngle - end >= 2 * M_PI)
                    end = e.startAngle - 2 * M_PI;
                // cairo_arc_negative sweeps towards decreasing angles, counter-clockwise on the
                // y-down screen.
                cairo_arc_negative(m_cr, e.center.x, e.center.y, e.radius, e.startAngle, end);
            }
            break;
        case K::Close:
            cairo_close_path(m_cr);
            break;
        }
    }
}

void GraphicsContext::fillRect(const Rect& r)
{
    // The save and restore keep the operator and source set here from reaching later calls.
    cairo_save(m_cr);
    applyOperator();
    applySource(m_state.fill);
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

// Strokes with the context's line settings, not the path's own lineWidth, cap and join.
void GraphicsContext::strokeRect(const Rect& r) { strokePathWithContextSettings(BezierPath::rect(r)); }

void GraphicsContext::clearRect(const Rect& r)
{
    cairo_save(m_cr);
    // Ignores the fill colour, alpha and blend mode and makes the rectangle fully transparent.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void GraphicsContext::fillEllipse(const Rect& r) { fillPath(BezierPath::oval(r)); }
void GraphicsContext::strokeEllipse(const Rect& r) { strokePathWithContextSettings(BezierPath::oval(r)); }

void GraphicsContext::fillPath(const BezierPath& path, bool evenOdd)
{
    cairo_save(m_cr);
    applyOperator();
    applySource(m_state.fill);
    buildPath(path);
    // Non-zero winding unless evenOdd is set.
    cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

static cairo_line_cap_t toCairo(LineCap c)
{
    return c == LineCap::Round ? CAIRO_LINE_CAP_ROUND : c == LineCap::Square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

static cairo_line_join_t toCairo(LineJoin j)
{
    return j == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND : j == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
}

void GraphicsContext::strokePath(const BezierPath& path)
{
    // The path's line settings replace the context's for this stroke only; the whole state is
    // copied back afterwards.
    State saved = m_state;
    m_state.lineWidth = path.lineWidth;
    m_state.cap = path.lineCap;
    m_state.join = path.lineJoin;
    strokePathWithContextSettings(path);
    m_state = saved;
}

void GraphicsContext::strokePathWithContextSettings(const BezierPath& path)
{
    // A zero or negative width strokes nothing.
    if (m_state.lineWidth <= 0)
        return;
    cairo_save(m_cr);
    applyOperator();
    applySource(m_state.stroke);
    buildPath(path);
    cairo_set_line_width(m_cr, m_state.lineWidth);
    cairo_set_line_cap(m_cr, toCairo(m_state.cap));
    cairo_set_line_join(m_cr, toCairo(m_state.join));
    if (!m_state.dash.empty())
        cairo_set_dash(m_cr, m_state.dash.data(), static_cast<int>(m_state.dash.size()), m_state.dashPhase);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
}

void GraphicsContext::clipToRect(const Rect& r)
{
    // Clips are not wrapped in a save, so they narrow all later drawing until the enclosing
    // restoreState.
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(m_cr);
}

void GraphicsContext::clipToPath(const BezierPath& path)
{
    buildPath(path);
    cairo_clip(m_cr);
}

void GraphicsContext::drawImage(const Image& image, const Rect& r)
{
    if (image.isNull() || r.isEmpty())
        return;
    CairoImageSurface src(image);
    if (!src.surface())
        return;
    cairo_save(m_cr);
    applyOperator();
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(m_cr);
    cairo_translate(m_cr, r.x(), r.y());
    // Maps the image's pixels onto r, e.g. a 200-pixel-wide image in a 100-point-wide rect scales
    // by 0.5.
    cairo_scale(m_cr, r.width() / image.width(), r.height() / image.height());
    cairo_set_source_surface(m_cr, src.surface(), 0, 0);
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    // Interpolation None picks nearest-neighbour sampling, High the best filter and any other
    // value the good one.
    if (m_state.interpolation == InterpolationQuality::None)
        filter = CAIRO_FILTER_NEAREST;
    else if (m_state.interpolation == InterpolationQuality::High)
        filter = CAIRO_FILTER_BEST;
    cairo_pattern_set_filter(cairo_get_source(m_cr), filter);
    // PAD repeats the edge pixels beyond the image, so filtering at the borders does not fade into
    // transparency.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    // The context's alpha applies, while the fill colour plays no part.
    cairo_paint_with_alpha(m_cr, m_state.alpha);
    cairo_restore(m_cr);
}

void GraphicsContext::drawText(const AttributedString& text, const Rect& r, const TextLayout::Options& options)
{
    TextLayout::draw(*this, text, r, options);
}

void GraphicsContext::drawText(const std::string& text, const Rect& r, const Font& font, const Color& color,
                               TextAlignment alignment)
{
    TextLayout::Options o;
    o.defaultFont = font;
    o.defaultColor = color;
    o.alignment = alignment;
    // The rect's width becomes the layout's maximum width.
    o.maxWidth = r.width();
    TextLayout::draw(*this, AttributedString(text), r, o);
}

ImageContext::ImageContext(Size size, double scale, bool opaque)
{
    if (scale <= 0)
        scale = 1;
    // Pixel sizes round up with a small tolerance and are at least 1 by 1, e.g. 10.5 points at
    // scale 2 give 21 pixels.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale - 1e-9)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale - 1e-9)));
    m_image = Image(w, h, Image::Format::ARGB32, scale);
    m_surface = cairo_image_surface_create_for_data(m_image.data(), CAIRO_FORMAT_ARGB32, w, h, m_image.stride());
    m_cr = cairo_create(m_surface);
    // Opaque images start black; otherwise the pixels stay as Image created them.
    if (opaque) {
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        cairo_paint(m_cr);
    }
    // Scaling after the black fill lets callers draw in points while the surface counts pixels.
    cairo_scale(m_cr, scale, scale);
    m_context = std::make_unique<GraphicsContext>(m_cr);
}

ImageContext::~ImageContext()
{
    // Teardown reverses construction: the GraphicsContext that uses m_cr goes first, then m_cr,
    // then the surface over m_image's pixels.
    m_context.reset();
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

Image ImageContext::image()
{
    // Flushing makes cairo finish pending drawing into m_image's pixels before the image is
    // returned.
    cairo_surface_flush(m_surface);
    return m_image;
}

} // namespace host::ui
