/*
 * Renders a path-drawing layer and exposes its properties to animation. The path, line-width and
 * stroke-end setters bracket each assignment with willChange and didChange, using the same string
 * keys that isAnimatableKey and modelValue answer to. drawInContext reads those keys back as
 * presentation values. It fills first, then strokes either the whole path or only the stretch
 * between strokeStart and strokeEnd, which subPath cuts out of a flattened copy by arc length.
 */
#include "host/ui/ShapeLayer.h"

#include "host/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

void ShapeLayer::setPath(std::optional<BezierPath> path)
{
    willChange("path");
    m_path = std::move(path);
    didChange("path");
}

void ShapeLayer::setLineWidth(double width)
{
    willChange("lineWidth");
    m_lineWidth = width;
    didChange("lineWidth");
}

void ShapeLayer::setStrokeStart(double v)
{
    willChange("strokeStart");
    m_strokeStart = v;
    didChange("strokeStart");
}

void ShapeLayer::setStrokeEnd(double v)
{
    willChange("strokeEnd");
    m_strokeEnd = v;
    didChange("strokeEnd");
}

bool ShapeLayer::isAnimatableKey(const std::string& k) const
{
    return k == "path" || k == "strokeStart" || k == "strokeEnd" || k == "lineWidth" || k == "strokeColor" ||
           k == "fillColor" || Layer::isAnimatableKey(k);
}

AnimationValue ShapeLayer::modelValue(const std::string& k) const
{
    // An absent path is reported as an empty BezierPath and an absent color as clear, so a caller
    // always gets a value of the key's type.
    if (k == "path")
        return m_path ? AnimationValue(*m_path) : AnimationValue(BezierPath());
    if (k == "strokeStart")
        return m_strokeStart;
    if (k == "strokeEnd")
        return m_strokeEnd;
    if (k == "lineWidth")
        return m_lineWidth;
    if (k == "strokeColor")
        return m_strokeColor.value_or(Color::clear());
    if (k == "fillColor")
        return m_fillColor.value_or(Color::clear());
    return Layer::modelValue(k);
}

// The part of the flattened path between two fractions of its length.
static std::vector<std::vector<Point>> subPath(const BezierPath& path, double from, double to)
{
    auto polys = path.flattened(0.1);
    double total = 0;
    for (auto& p : polys)
        for (std::size_t i = 1; i < p.size(); ++i)
            total += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    std::vector<std::vector<Point>> out;
    if (total <= 0)
        return out;
    // a and b turn the fractions into arc lengths. run keeps counting across polylines, so the
    // fractions span the whole path rather than each subpath. Example: total 200, from 0.25 and to
    // 0.5 give a 50 and b 100.
    double a = from * total, b = to * total, run = 0;
    for (auto& p : polys) {
        std::vector<Point> piece;
        for (std::size_t i = 1; i < p.size(); ++i) {
            double len = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
            double s0 = run, s1 = run + len;
            run = s1;
            // run is advanced before this test, so skipped zero-length or out-of-range segments
            // still count toward the positions of later segments.
            if (len <= 0 || s1 < a || s0 > b)
                continue;
            auto at = [&](double s) {
                double f = std::clamp((s - s0) / len, 0.0, 1.0);
                return Point{p[i - 1].x + (p[i].x - p[i - 1].x) * f, p[i - 1].y + (p[i].y - p[i - 1].y) * f};
            };
            // A piece opens at its first in-range point. With s0 40, s1 60 and a 50, at(50) is the
            // segment's midpoint.
            if (piece.empty())
                piece.push_back(at(std::max(a, s0)));
            piece.push_back(at(std::min(b, s1)));
        }
        if (piece.size() >= 2)
            out.push_back(std::move(piece));
    }
    return out;
}

void ShapeLayer::drawInContext(GraphicsContext& gc) const
{
    auto pathValue = presentationValue("path");
    const BezierPath* path = std::get_if<BezierPath>(&pathValue);
    // Nothing is drawn, fill included, unless a model path is set and the presentation value is a
    // non-empty BezierPath.
    if (!m_path || !path || path->isEmpty())
        return;
    // A color with no model value stays off even if a presentation value exists. Otherwise a Color
    // presentation value wins over the model value.
    auto color = [&](const char* key, const std::optional<Color>& model) -> std::optional<Color> {
        if (!model)
            return std::nullopt;
        auto v = presentationValue(key);
        if (auto c = std::get_if<Color>(&v))
            return *c;
        return model;
    };
    auto fill = color("fillColor", m_fillColor);
    if (fill && !fill->isClear()) {
        gc.setFillColor(*fill);
        gc.fillPath(*path, m_evenOdd);
    }
    auto stroke = color("strokeColor", m_strokeColor);
    double width = presentationDouble("lineWidth");
    if (!stroke || stroke->isClear() || width <= 0)
        return;
    double start = std::clamp(presentationDouble("strokeStart"), 0.0, 1.0);
    double end = std::clamp(presentationDouble("strokeEnd"), 0.0, 1.0);
    if (end <= start)
        return;
    gc.setStrokeColor(*stroke);
    gc.setLineWidth(width);
    gc.setLineCap(m_lineCap);
    gc.setLineJoin(m_lineJoin);
    if (!m_dash.empty())
        gc.setLineDash(m_dash);
    // The full range strokes the original curves rather than the flattened polylines.
    if (start <= 0 && end >= 1) {
        gc.strokePathWithContextSettings(*path);
        return;
    }
    BezierPath partial;
    for (auto& poly : subPath(*path, start, end)) {
        partial.moveTo(poly.front());
        for (std::size_t i = 1; i < poly.size(); ++i)
            partial.addLineTo(poly[i]);
    }
    gc.strokePathWithContextSettings(partial);
}

} // namespace host::ui
