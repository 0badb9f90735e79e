/*
 * Records a path as a list of elements and answers geometric questions by flattening it into
 * polylines. Arcs stay symbolic (centre, radius, angles, direction) with their end point cached,
 * so a transform that passes the uniform check moves them exactly, while any other transform
 * flattens the whole path first. flattened is the shared base: bounds and contains flatten at
 * their own tolerances, and apply uses it for the non-uniform case. interpolate blends two paths
 * element by element only when their element kinds line up.
 */
#include "host/graphics/BezierPath.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

BezierPath BezierPath::rect(const Rect& r)
{
    BezierPath p;
    p.moveTo({r.minX(), r.minY()});
    p.addLineTo({r.maxX(), r.minY()});
    p.addLineTo({r.maxX(), r.maxY()});
    p.addLineTo({r.minX(), r.maxY()});
    p.closePath();
    return p;
}

BezierPath BezierPath::oval(const Rect& r)
{
    // Four cubic quarter arcs, starting at the right-hand middle and running clockwise on screen.
    constexpr double k = 0.5522847498307936;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    BezierPath p;
    p.moveTo({cx + rx, cy});
    // Each quarter ends on the next axis point, and its control points sit on the tangents at both
    // ends, k times the radius from them; with y growing downward the first quarter runs from the
    // right middle to the bottom middle.
    p.addCurveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p.addCurveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p.addCurveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p.addCurveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p.closePath();
    return p;
}

BezierPath BezierPath::roundedRect(const Rect& rr, double radius)
{
    Rect r = rr.standardized();
    // Standardizing first keeps the clamp's upper bound non-negative; a 100×40 rectangle with
    // radius 30 gets 20, and a zero or negative radius gives a plain rectangle.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0)
        return rect(r);
    BezierPath p;
    constexpr double pi = 3.14159265358979323846;
    p.moveTo({r.minX() + radius, r.minY()});
    p.addLineTo({r.maxX() - radius, r.minY()});
    // Corners go top-right, bottom-right, bottom-left, top-left, each a quarter turn of rising
    // angle, which with y downward runs clockwise on screen; each arc starts where the preceding
    // line ends.
    p.addArc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
    p.addLineTo({r.maxX(), r.maxY() - radius});
    p.addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
    p.addLineTo({r.minX() + radius, r.maxY()});
    p.addArc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
    p.addLineTo({r.minX(), r.minY() + radius});
    p.addArc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
    p.closePath();
    return p;
}

BezierPath BezierPath::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    BezierPath p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void BezierPath::moveTo(Point p)
{
    Element e;
    e.kind = Element::Kind::MoveTo;
    e.p = p;
    m_elements.push_back(e);
}

void BezierPath::addLineTo(Point p)
{
    Element e;
    e.kind = Element::Kind::LineTo;
    e.p = p;
    m_elements.push_back(e);
}

void BezierPath::addQuadCurveTo(Point end, Point control)
{
    Element e;
    e.kind = Element::Kind::QuadCurveTo;
    e.p = end;
    e.c1 = control;
    m_elements.push_back(e);
}

void BezierPath::addCurveTo(Point end, Point control1, Point control2)
{
    Element e;
    e.kind = Element::Kind::CurveTo;
    e.p = end;
    e.c1 = control1;
    e.c2 = control2;
    m_elements.push_back(e);
}

void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    Element e;
    e.kind = Element::Kind::Arc;
    e.center = center;
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    e.clockwise = clockwise;
    // The end point is cached in p so apply can move it with the other points and interpolate can
    // mix it; flattened works from centre, radius and angles instead.
    e.p = {center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle)};
    m_elements.push_back(e);
}

void BezierPath::closePath()
{
    Element e;
    e.kind = Element::Kind::Close;
    m_elements.push_back(e);
}

void BezierPath::append(const BezierPath& other)
{
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
}

void BezierPath::apply(const AffineTransform& t)
{
    // Arcs under a general transform become ellipses: flatten them into curves of lines first.
    bool hasArc = std::any_of(m_elements.begin(), m_elements.end(), [](auto& e) { return e.kind == Element::Kind::Arc; });
    // Uniform here means scaleX equals scaleY and the columns (a, b) and (c, d) are perpendicular,
    // a*c + b*d being their dot product.
    bool uniform = std::abs(t.scaleX() - t.scaleY()) < 1e-9 && std::abs(t.a * t.c + t.b * t.d) < 1e-9;
    if (hasArc && !uniform) {
        // The rebuilt path has only moves and lines, with each closed subpath ending in a line
        // back to its start instead of a Close element.
        auto polys = flattened(0.05);
        m_elements.clear();
        for (auto& poly : polys) {
            for (std::size_t i = 0; i < poly.size(); ++i) {
                if (i == 0)
                    moveTo(t.apply(poly[i]));
                else
                    addLineTo(t.apply(poly[i]));
            }
        }
        return;
    }
    double rot = t.rotationAngle();
    double s = t.scaleX();
    // A negative determinant means a reflection: angles are mirrored before the rotation is added,
    // and the arc's direction flips.
    bool mirrored = (t.a * t.d - t.b * t.c) < 0;
    for (auto& e : m_elements) {
        e.p = t.apply(e.p);
        e.c1 = t.apply(e.c1);
        e.c2 = t.apply(e.c2);
        if (e.kind == Element::Kind::Arc) {
            e.center = t.apply(e.center);
            // When arcs are present the uniform check has made scaleX equal to scaleY, so one
            // factor serves for the radius.
            e.radius *= s;
            if (mirrored) {
                e.startAngle = -e.startAngle + rot;
                e.endAngle = -e.endAngle + rot;
                e.clockwise = !e.clockwise;
            } else {
                e.startAngle += rot;
                e.endAngle += rot;
            }
        }
    }
}

std::vector<std::vector<Point>> BezierPath::flattened(double tolerance) const
{
    std::vector<std::vector<Point>> out;
    Point current{}, start{};
    bool hasCurrent = false;
    // ensure opens a polyline at the current point when a drawing element follows a Close or comes
    // before any MoveTo.
    auto ensure = [&](Point p) {
        if (!hasCurrent || out.empty()) {
            out.push_back({p});
            start = p;
            hasCurrent = true;
        }
    };
    // The segment count is ceil(length / tolerance), with tolerance at least 0.01, kept within 2
    // to 512: length 10 at tolerance 0.5 gives 20.
    auto segments = [&](double length) {
        return std::clamp(static_cast<int>(std::ceil(length / std::max(tolerance, 0.01))), 2, 512);
    };
    for (const auto& e : m_elements) {
        switch (e.kind) {
        case Element::Kind::MoveTo:
            out.push_back({e.p});
            current = start = e.p;
            hasCurrent = true;
            break;
        case Element::Kind::LineTo:
            ensure(current);
            out.back().push_back(e.p);
            current = e.p;
            break;
        case Element::Kind::QuadCurveTo: {
            ensure(current);
            Point p0 = current;
            // The control polygon's length bounds the curve's, and a quarter of it sets the count,
            // so a polygon 40 long at tolerance 0.5 gives 20 segments.
            double len = std::hypot(e.c1.x - p0.x, e.c1.y - p0.y) + std::hypot(e.p.x - e.c1.x, e.p.y - e.c1.y);
            int n = segments(len / 4);
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                out.back().push_back({u * u * p0.x + 2 * u * t * e.c1.x + t * t * e.p.x,
                                      u * u * p0.y + 2 * u * t * e.c1.y + t * t * e.p.y});
            }
            current = e.p;
            break;
        }
        case Element::Kind::CurveTo: {
            ensure(current);
            Point p0 = current;
            double len = std::hypot(e.c1.x - p0.x, e.c1.y - p0.y) + std::hypot(e.c2.x - e.c1.x, e.c2.y - e.c1.y) +
                         std::hypot(e.p.x - e.c2.x, e.p.y - e.c2.y);
            int n = segments(len / 4);
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                out.back().push_back({a * p0.x + b * e.c1.x + c * e.c2.x + d * e.p.x,
                                      a * p0.y + b * e.c1.y + c * e.c2.y + d * e.p.y});
            }
            current = e.p;
            break;
        }
        case Element::Kind::Arc: {
            constexpr double twoPi = 6.283185307179586;
            double a0 = e.startAngle, a1 = e.endAngle;
            // The sweep as cairo draws it: clockwise arcs run forward from a0 to a1, wrapping to within one turn.
            double sweep;
            // Clockwise from 0 to -π/2 sweeps 3π/2; a span of a full turn or more becomes one turn
            // exactly, and counter-clockwise sweeps are made zero or negative in the same way.
            if (e.clockwise) {
                sweep = a1 - a0;
                while (sweep < 0)
                    sweep += twoPi;
                if (a1 - a0 >= twoPi)
                    sweep = twoPi;
            } else {
                sweep = a1 - a0;
                while (sweep > 0)
                    sweep -= twoPi;
                if (a0 - a1 >= twoPi)
                    sweep = -twoPi;
            }
            Point first{e.center.x + e.radius * std::cos(a0), e.center.y + e.radius * std::sin(a0)};
            // The arc's first point joins the open polyline with a straight edge from the current
            // point, or starts a new polyline.
            if (!hasCurrent || out.empty()) {
                out.push_back({first});
                start = first;
                hasCurrent = true;
            } else {
                out.back().push_back(first);
            }
            // The count follows the arc length, |sweep| × radius.
            int n = segments(std::abs(sweep) * e.radius);
            for (int i = 1; i <= n; ++i) {
                double a = a0 + sweep * i / n;
                out.back().push_back({e.center.x + e.radius * std::cos(a), e.center.y + e.radius * std::sin(a)});
            }
            current = out.back().back();
            break;
        }
        case Element::Kind::Close:
            // Close appends the start point so the polyline ends where it began, and clearing
            // hasCurrent makes the next drawing element open a new polyline.
            if (hasCurrent && !out.empty()) {
                out.back().push_back(start);
                current = start;
            }
            hasCurrent = false;
            break;
        }
    }
    return out;
}

Rect BezierPath::bounds() const
{
    bool any = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Bounds cover the flattened points, which lie on the curves, so control points off the curve
    // do not widen them; an empty path gives an empty Rect.
    for (auto& poly : flattened(0.5))
        for (auto& p : poly) {
            if (!any) {
                x1 = x2 = p.x;
                y1 = y2 = p.y;
                any = true;
            }
            x1 = std::min(x1, p.x);
            x2 = std::max(x2, p.x);
            y1 = std::min(y1, p.y);
            y2 = std::max(y2, p.y);
        }
    return any ? Rect{x1, y1, x2 - x1, y2 - y1} : Rect{};
}

bool BezierPath::contains(Point p) const
{
    // Non-zero winding over the flattened outline.
    int winding = 0;
    for (auto& poly : flattened(0.25)) {
        // i runs over every point and the modulo pairs the last with the first, so open polylines
        // are treated as closed; in closed ones that edge has zero length.
        for (std::size_t i = 0; i + 1 <= poly.size(); ++i) {
            Point a = poly[i], b = poly[(i + 1) % poly.size()];
            if (a.y <= p.y) {
                // The cross product is positive when p lies left of a→b: upward crossings to p's
                // right add one, downward ones subtract one.
                if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0)
                    ++winding;
            } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

BezierPath BezierPath::interpolate(const BezierPath& from, const BezierPath& to, double f)
{
    // Paths with different element counts or kinds snap instead of blending: from below f = 1, to
    // from there on.
    if (from.m_elements.size() != to.m_elements.size())
        return f >= 1 ? to : from;
    for (std::size_t i = 0; i < from.m_elements.size(); ++i)
        if (from.m_elements[i].kind != to.m_elements[i].kind)
            return f >= 1 ? to : from;
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    auto mixP = [&](Point a, Point b) { return Point{mix(a.x, b.x), mix(a.y, b.y)}; };
    // Copying to first takes the kinds and clockwise flags from to; f is not clamped, so values
    // outside 0 to 1 extrapolate.
    BezierPath out = to;
    for (std::size_t i = 0; i < out.m_elements.size(); ++i) {
        auto& e = out.m_elements[i];
        auto& a = from.m_elements[i];
        auto& b = to.m_elements[i];
        e.p = mixP(a.p, b.p);
        e.c1 = mixP(a.c1, b.c1);
        e.c2 = mixP(a.c2, b.c2);
        e.center = mixP(a.center, b.center);
        e.radius = mix(a.radius, b.radius);
        e.startAngle = mix(a.startAngle, b.startAngle);
        e.endAngle = mix(a.endAngle, b.endAngle);
    }
    out.lineWidth = mix(from.lineWidth, to.lineWidth);
    return out;
}

} // namespace host::ui
