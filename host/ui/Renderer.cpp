/*
 * Walks a layer tree recursively with cairo. Each layer is placed by its transform to the
 * superlayer, then drawn as shadow, rounded background, clipped contents and custom drawing, then
 * its sublayers by z position, then its border, with partial opacity applied through a group.
 * Shadows are drawn by filling the shape into an A8 mask, box-blurring it three times and painting
 * the colour through it. renderView, renderWindow and renderScreen wrap the walk in an image
 * context at the chosen scale.
 */
#include "host/ui/Renderer.h"

#include "host/foundation/AppEnvironment.h"
#include "host/graphics/GraphicsContext.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Application.h"
#include "host/ui/Layer.h"
#include "host/ui/Screen.h"
#include "host/ui/View.h"
#include "host/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::ui {

namespace {

double defaultScale(double scale)
{
    if (scale > 0)
        return scale;
    // With no environment the scale falls back to 2.
    return host::AppEnvironment::currentOrNull() ? Screen::main().scale() : 2.0;
}

void roundedRectPath(cairo_t* cr, const Rect& r, double radius)
{
    // The radius is clamped to half the shorter side, so a 40 by 20 rect with radius 15 gets 10
    // and has semicircular ends.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    cairo_new_sub_path(cr);
    // Arcs run clockwise in cairo's y-down space from the top-right corner, and each arc's line
    // from the current point to its start draws a straight edge.
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void boxBlur(std::vector<std::uint8_t>& a, int w, int h, int radius)
{
    if (radius <= 0)
        return;
    std::vector<std::uint8_t> tmp(a.size());
    auto pass = [&](const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, bool horizontal) {
        // One pass blurs every row or every column; n is the line length and lines the number of
        // lines.
        int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> int {
                i = std::clamp(i, 0, n - 1);
                return horizontal ? src[line * w + i] : src[i * w + line];
            };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i);
            for (int i = 0; i < n; ++i) {
                // A running sum over the 2r+1 window gives each mean in constant time: with radius
                // 1 the values 0, 90, 0 give 30 at the middle, and indices past either end repeat
                // the edge pixel.
                int v = sum / (2 * radius + 1);
                if (horizontal)
                    dst[line * w + i] = static_cast<std::uint8_t>(v);
                else
                    dst[i * w + line] = static_cast<std::uint8_t>(v);
                // The window slides by adding the pixel entering at i+r+1 and dropping the one
                // leaving at i-r.
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(a, tmp, true);
        pass(tmp, a, false);
    }
}

// The layer's shadow: its shape blurred by the shadow radius, offset, in the shadow colour.
void drawShadow(cairo_t* cr, const Layer& layer, const Rect& bounds, const std::optional<Color>& background)
{
    std::optional<BezierPath> shape = layer.shadowPath();
    if (!shape) {
        if (!background || background->isClear())
            return; // the shadow of drawn content only is not modelled
        // Without a shadow path the shape is the background's rounded bounds.
        shape = BezierPath::roundedRect(bounds, layer.cornerRadius());
    }
    double opacity = layer.shadowOpacity() * layer.shadowColor().a;
    if (opacity <= 0)
        return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The device scale is the length of the current matrix's x axis, kept above 0.01.
    double scale = std::max(0.01, std::hypot(m.xx, m.yx));
    double radius = std::max(0.0, layer.shadowRadius());
    // The shape is grown by twice the radius plus one point on each side, so the blur has room to
    // spread.
    Rect area = shape->bounds().insetBy(-radius * 2 - 1, -radius * 2 - 1);
    int w = std::max(1, static_cast<int>(std::ceil(area.width() * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(area.height() * scale)));
    if (static_cast<long long>(w) * h > 16'000'000)
        return;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * h, 0);
    cairo_surface_t* mask = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, scale, scale);
    cairo_translate(mc, -area.x(), -area.y());
    GraphicsContext gc(mc);
    gc.setFillColor(Color::black());
    gc.fillPath(*shape);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    // A box blur run three times approximates the platform's gaussian of that radius.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(w) * h);
    // The mask's rows are padded to the stride, so they are copied into a tight w by h buffer for
    // the blur and copied back afterwards.
    for (int y = 0; y < h; ++y)
        std::memcpy(packed.data() + static_cast<std::size_t>(y) * w, pixels.data() + static_cast<std::size_t>(y) * stride, w);
    // The blur radius is in device pixels, half the shadow radius times the scale: radius 6 at
    // scale 2 gives 6.
    boxBlur(packed, w, h, static_cast<int>(std::round(radius * scale / 2)));
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * stride, packed.data() + static_cast<std::size_t>(y) * w, w);
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    const Color& c = layer.shadowColor();
    cairo_set_source_rgba(cr, c.r, c.g, c.b, opacity / std::max(c.a, 1e-9) * c.a);
    // The mask is placed at the area's origin plus the shadow offset and drawn at 1/scale, undoing
    // the mask's own scaling.
    cairo_translate(cr, area.x() + layer.shadowOffset().width, area.y() + layer.shadowOffset().height);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

void render(cairo_t* cr, const Layer& layer, bool root)
{
    if (layer.isHidden())
        return;
    double opacity = layer.presentationOpacity();
    // Nearly invisible layers are skipped together with their whole subtrees.
    if (opacity <= 0.001)
        return;
    Rect b = layer.presentationBounds();
    cairo_save(cr);
    if (root) {
        // The root is drawn with its bounds origin at the context origin.
        cairo_translate(cr, -b.x(), -b.y());
    } else {
        AffineTransform t = layer.transformToSuperlayer(true);
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(cr, &m);
    }
    // Below full opacity the layer and its sublayers draw into a group that is painted once with
    // that alpha, so overlapping children do not show through each other.
    bool group = opacity < 0.999;
    if (group)
        cairo_push_group(cr);

    auto background = layer.presentationBackgroundColor();
    double radius = std::max(0.0, layer.presentationDouble("cornerRadius"));
    if (layer.shadowOpacity() > 0)
        drawShadow(cr, layer, b, background);
    if (background && !background->isClear()) {
        cairo_save(cr);
        roundedRectPath(cr, b, radius);
        cairo_set_source_rgba(cr, background->r, background->g, background->b, background->a);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_save(cr);
    // The clip has its own save, so it covers contents, drawing and sublayers but not the border
    // drawn after it.
    if (layer.masksToBounds()) {
        roundedRectPath(cr, b, radius);
        cairo_clip(cr);
    }
    GraphicsContext gc(cr);
    if (layer.contents())
        gc.drawImage(*layer.contents(), b);
    layer.drawInContext(gc);
    if (View* v = layer.view())
        v->draw(gc, b);
    std::vector<const Layer*> subs;
    for (auto& s : layer.sublayers())
        subs.push_back(s.get());
    // stable_sort keeps sublayer order among equal z positions, so later sublayers draw on top.
    std::stable_sort(subs.begin(), subs.end(), [](auto* a, auto* c) { return a->zPosition() < c->zPosition(); });
    for (auto* s : subs)
        render(cr, *s, false);
    cairo_restore(cr);

    double bw = layer.presentationDouble("borderWidth");
    // A layer without area has no edge to draw (the border is drawn inside the bounds).
    if (bw > 0 && b.width() > 0 && b.height() > 0) {
        auto bcv = layer.presentationValue("borderColor");
        Color bc = std::holds_alternative<Color>(bcv) ? std::get<Color>(bcv) : layer.borderColor();
        if (!bc.isClear()) {
            cairo_save(cr);
            // The stroke is centred on a path inset by half the width, so the whole border falls
            // inside the bounds; the radius shrinks by the same amount.
            roundedRectPath(cr, b.insetBy(bw / 2, bw / 2), std::max(0.0, radius - bw / 2));
            cairo_set_source_rgba(cr, bc.r, bc.g, bc.b, bc.a);
            cairo_set_line_width(cr, bw);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
}

} // namespace

void Renderer::renderLayer(GraphicsContext& context, const Layer& layer) { render(context.cairo(), layer, true); }

Image Renderer::renderView(View& view, double scale, bool opaque)
{
    scale = defaultScale(scale);
    view.layoutIfNeeded();
    Size size = view.bounds().size;
    // An empty view still gets a 1 by 1 image.
    ImageContext ctx(size.isEmpty() ? Size{1, 1} : size, scale, opaque);
    if (opaque) {
        ctx.context().setFillColor(Color::white());
        ctx.context().fillRect({0, 0, size.width, size.height});
    }
    render(ctx.context().cairo(), *view.layer(), true);
    return ctx.image();
}

Image Renderer::renderWindow(Window& window, double scale) { return renderView(window, scale, true); }

Image Renderer::renderScreen(double scale)
{
    scale = defaultScale(scale);
    Rect screen = Screen::main().bounds();
    ImageContext ctx(screen.size, scale, true);
    auto& app = Application::shared();
    app.layoutAllWindows();
    cairo_t* cr = ctx.context().cairo();
    for (auto& w : app.visibleWindowsInZOrder()) {
        cairo_save(cr);
        Rect f = w->frame();
        // Each window is drawn at its frame origin in screen coordinates.
        cairo_translate(cr, f.x(), f.y());
        render(cr, *w->layer(), true);
        cairo_restore(cr);
    }
    return ctx.image();
}

bool Renderer::writePng(const Image& image, const std::filesystem::path& path)
{
    return host::ui::writePng(image, path).ok();
}

} // namespace host::ui
