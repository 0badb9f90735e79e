#pragma once
// A drawing context in points over cairo: what views draw their content with (the platform's current
// graphics context inside draw()), and what image contexts hand out. cairo stays out of this header.
#include "host/graphics/AttributedString.h"
#include "host/graphics/BezierPath.h"
#include "host/graphics/Color.h"
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"
#include "host/graphics/TextLayout.h"

#include <memory>
#include <vector>

struct _cairo;
struct _cairo_surface;

namespace host::ui {

enum class BlendMode { Normal, Multiply, Screen, Overlay, Darken, Lighten, Clear, Copy, SourceIn, SourceOut, SourceAtop,
                       DestinationOver, DestinationIn, DestinationOut, DestinationAtop, Xor };

enum class InterpolationQuality { Default, None, Low, High };

class GraphicsContext {
public:
    // Wraps a cairo context (not owned).
    explicit GraphicsContext(_cairo* cr);
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    _cairo* cairo() const { return m_cr; }

    void saveState();
    void restoreState();

    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    AffineTransform currentTransform() const;

    void setFillColor(const Color& c) { m_state.fill = c; }
    void setStrokeColor(const Color& c) { m_state.stroke = c; }
    void setLineWidth(double w) { m_state.lineWidth = w; }
    void setLineCap(LineCap cap) { m_state.cap = cap; }
    void setLineJoin(LineJoin join) { m_state.join = join; }
    void setLineDash(std::vector<double> lengths, double phase = 0);
    void setAlpha(double alpha) { m_state.alpha = alpha; }
    void setBlendMode(BlendMode mode) { m_state.blend = mode; }
    void setInterpolationQuality(InterpolationQuality q) { m_state.interpolation = q; }
    const Color& fillColor() const { return m_state.fill; }
    const Color& strokeColor() const { return m_state.stroke; }
    double alpha() const { return m_state.alpha; }

    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    // Makes the rectangle transparent.
    void clearRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void fillPath(const BezierPath& path, bool evenOdd = false);
    // Uses the path's own line width, cap and join.
    void strokePath(const BezierPath& path);
    // Strokes with the context's settings.
    void strokePathWithContextSettings(const BezierPath& path);
    void clipToRect(const Rect& r);
    void clipToPath(const BezierPath& path);

    void drawImage(const Image& image, const Rect& r);
    void drawText(const AttributedString& text, const Rect& r, const TextLayout::Options& options);
    void drawText(const std::string& text, const Rect& r, const Font& font, const Color& color,
                  TextAlignment alignment = TextAlignment::Left);

private:
    void applySource(const Color& c);
    void applyOperator();
    void buildPath(const BezierPath& path);

    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double lineWidth = 1;
        LineCap cap = LineCap::Butt;
        LineJoin join = LineJoin::Miter;
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        InterpolationQuality interpolation = InterpolationQuality::Default;
        std::vector<double> dash;
        double dashPhase = 0;
    };
    _cairo* m_cr;
    State m_state;
    std::vector<State> m_saved;
};

// An offscreen image to draw into (the platform's image contexts): size in points, pixels = size x scale.
class ImageContext {
public:
    ImageContext(Size size, double scale, bool opaque = false);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    GraphicsContext& context() { return *m_context; }
    // The drawing so far (a copy; the context stays usable).
    Image image();

private:
    Image m_image;
    ::_cairo_surface* m_surface = nullptr;
    _cairo* m_cr = nullptr;
    std::unique_ptr<GraphicsContext> m_context;
};

} // namespace host::ui
