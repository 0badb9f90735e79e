/*
 * Declares the shape layer's properties. Path, line width and the stroke ends change through
 * out-of-line setters that notify. Colors, cap, join, dash pattern and fill rule are plain
 * assignments with no notification.
 */
#pragma once
// A layer that draws a path: filled, stroked, or both, with the stroke drawn only between strokeStart
// and strokeEnd (fractions of the path's length), which is how progress rings and spinners are drawn.
#include "host/graphics/BezierPath.h"
#include "host/ui/Layer.h"

#include <optional>
#include <vector>

namespace host::ui {

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> create() { return std::make_shared<ShapeLayer>(); }

    const std::optional<BezierPath>& path() const { return m_path; }
    void setPath(std::optional<BezierPath> path);
    // Default black fill; no stroke.
    const std::optional<Color>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<Color> color) { m_fillColor = color; }
    const std::optional<Color>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<Color> color) { m_strokeColor = color; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    LineCap lineCap() const { return m_lineCap; }
    void setLineCap(LineCap cap) { m_lineCap = cap; }
    LineJoin lineJoin() const { return m_lineJoin; }
    void setLineJoin(LineJoin join) { m_lineJoin = join; }
    double strokeStart() const { return m_strokeStart; }
    void setStrokeStart(double v);
    double strokeEnd() const { return m_strokeEnd; }
    void setStrokeEnd(double v);
    const std::vector<double>& lineDashPattern() const { return m_dash; }
    void setLineDashPattern(std::vector<double> dash) { m_dash = std::move(dash); }
    bool evenOddFill() const { return m_evenOdd; }
    void setEvenOddFill(bool evenOdd) { m_evenOdd = evenOdd; }

    AnimationValue modelValue(const std::string& keyPath) const override;
    void drawInContext(GraphicsContext& context) const override;

protected:
    bool isAnimatableKey(const std::string& keyPath) const override;

private:
    // Empty means the layer draws nothing, fill included.
    std::optional<BezierPath> m_path;
    std::optional<Color> m_fillColor = Color::black();
    std::optional<Color> m_strokeColor;
    // Zero or negative disables the stroke at draw time.
    double m_lineWidth = 1;
    LineCap m_lineCap = LineCap::Butt;
    LineJoin m_lineJoin = LineJoin::Miter;
    // Stored as given. drawInContext clamps both ends to 0..1 and draws no stroke unless the end
    // is past the start.
    double m_strokeStart = 0;
    double m_strokeEnd = 1;
    // Empty leaves the context's dash setting untouched.
    std::vector<double> m_dash;
    // Passed to fillPath to choose the even-odd rule; the stroke does not use it.
    bool m_evenOdd = false;
};

} // namespace host::ui
