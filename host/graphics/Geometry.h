#pragma once
// Geometry of the view layer, in points: points, sizes, rectangles, edge insets and affine transforms,
// with the platform's conventions (y grows downwards, a rectangle's origin is its top-left corner).
#include <cmath>
#include <limits>
#include <string>

namespace host::ui {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    Point operator*(double f) const { return {x * f, y * f}; }
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// The edge of a rectangle or an inset (top, left, bottom, right), as the platform orders them.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Half-open on the far edges, as the platform's hit tests are.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool contains(const Rect& r) const
    {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    bool intersects(const Rect& r) const
    {
        return minX() < r.maxX() && r.minX() < maxX() && minY() < r.maxY() && r.minY() < maxY();
    }
    // Empty (all zero) when the two do not meet.
    Rect intersection(const Rect& r) const;
    Rect unionWith(const Rect& r) const;
    Rect insetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy}; }
    Rect inset(const EdgeInsets& i) const
    {
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right, size.height - i.top - i.bottom};
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // The rectangle with non-negative width and height.
    Rect standardized() const { return {minX(), minY(), std::abs(size.width), std::abs(size.height)}; }
};

// An affine transform  x' = a x + c y + tx,  y' = b x + d y + ty  (the platform's layout of the matrix).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians);

    bool operator==(const AffineTransform&) const = default;
    bool isIdentity() const { return *this == AffineTransform{}; }

    // this, then other (the platform's concat(this, other)).
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    AffineTransform inverted() const; // the identity when not invertible

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // Bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;

    // Components of a transform without shear: scale, rotation and translation.
    double rotationAngle() const { return std::atan2(b, a); }
    double scaleX() const { return std::hypot(a, b); }
    double scaleY() const { return std::hypot(c, d); }
    static AffineTransform compose(double sx, double sy, double radians, double x, double y);
};

// The platform's "no intrinsic metric" marker for intrinsic content sizes.
inline constexpr double kNoIntrinsicMetric = -1;
// The platform's largest finite float, used as "unlimited" in measurements.
inline constexpr double kGreatestFiniteMagnitude = std::numeric_limits<float>::max();

std::string toString(const Point& p);
std::string toString(const Size& s);
std::string toString(const Rect& r);
std::string toString(const EdgeInsets& i);

// Rounds a length up/to the nearest device pixel at the given scale.
double ceilToPixel(double v, double scale);
double roundToPixel(double v, double scale);

} // namespace host::ui
