/*
 * Implements the rectangle and transform arithmetic that needs more than one line, text formatting
 * of the geometry types, and rounding of lengths to device pixels.
 */
#include "host/graphics/Geometry.h"

#include <algorithm>
#include <cstdio>

namespace host::ui {

Rect Rect::intersection(const Rect& r) const
{
    // Both sides are standardized first, so negative widths or heights intersect as the areas they
    // cover; rectangles that only touch along an edge give the empty Rect.
    Rect a = standardized(), b = r.standardized();
    double x1 = std::max(a.minX(), b.minX()), y1 = std::max(a.minY(), b.minY());
    double x2 = std::min(a.maxX(), b.maxX()), y2 = std::min(a.maxY(), b.maxY());
    if (x2 <= x1 || y2 <= y1)
        return {};
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::unionWith(const Rect& r) const
{
    // An empty operand adds nothing, so the other one comes back unchanged.
    if (isEmpty())
        return r;
    if (r.isEmpty())
        return *this;
    double x1 = std::min(minX(), r.minX()), y1 = std::min(minY(), r.minY());
    double x2 = std::max(maxX(), r.maxX()), y2 = std::max(maxY(), r.maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

AffineTransform AffineTransform::rotation(double radians)
{
    double c = std::cos(radians), s = std::sin(radians);
    // Snap the tiny residues of quarter turns so that rotated frames stay exact.
    auto snap = [](double v) { return std::abs(v) < 1e-12 ? 0.0 : v; };
    return {snap(c), snap(s), snap(-s), snap(c), 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& o) const
{
    // Applying the result is the same as applying this transform first and then o.
    return {a * o.a + b * o.c,      a * o.b + b * o.d,      c * o.a + d * o.c,
            c * o.b + d * o.d,      tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::inverted() const
{
    double det = a * d - b * c;
    // A nearly singular matrix, such as scale(0, 1), yields the identity instead of dividing by
    // zero.
    if (std::abs(det) < 1e-15)
        return identity();
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const
{
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                  apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    // All four corners are transformed, so rotating a 10 by 10 square by 45 degrees gives a box
    // about 14.14 wide.
    double x1 = p[0].x, x2 = p[0].x, y1 = p[0].y, y2 = p[0].y;
    for (auto& q : p) {
        x1 = std::min(x1, q.x);
        x2 = std::max(x2, q.x);
        y1 = std::min(y1, q.y);
        y2 = std::max(y2, q.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

AffineTransform AffineTransform::compose(double sx, double sy, double radians, double x, double y)
{
    // Scale comes before rotation; the translation is then written straight into tx and ty, so it
    // is neither scaled nor rotated.
    AffineTransform t = scale(sx, sy).concat(rotation(radians));
    t.tx = x;
    t.ty = y;
    return t;
}

static std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string toString(const Point& p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }
std::string toString(const Size& s) { return "{" + num(s.width) + ", " + num(s.height) + "}"; }
std::string toString(const Rect& r) { return "{" + toString(r.origin) + ", " + toString(r.size) + "}"; }
std::string toString(const EdgeInsets& i)
{
    return "{" + num(i.top) + ", " + num(i.left) + ", " + num(i.bottom) + ", " + num(i.right) + "}";
}

double ceilToPixel(double v, double scale)
{
    // A non-positive scale counts as 1. Example: 10.2 at scale 2 gives ceil(20.4) / 2 = 10.5.
    if (scale <= 0)
        scale = 1;
    // Tolerate float noise so that 20.000000001 does not become the next pixel.
    return std::ceil(v * scale - 1e-6) / scale;
}

double roundToPixel(double v, double scale)
{
    if (scale <= 0)
        scale = 1;
    // Halves round away from zero, so 10.25 at scale 2 gives 21 / 2 = 10.5.
    return std::round(v * scale) / scale;
}

} // namespace host::ui
