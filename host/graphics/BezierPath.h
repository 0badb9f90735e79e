#pragma once
// A path of lines, curves and arcs in points, as screens and shape layers build them. Arcs follow the
// platform's convention on a y-down screen: angles in radians from the positive x axis, "clockwise"
// meaning increasing angles (clockwise as seen on the screen).
#include "host/graphics/Geometry.h"

#include <vector>

namespace host::ui {

enum class LineCap { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };

class BezierPath {
public:
    struct Element {
        enum class Kind { MoveTo, LineTo, QuadCurveTo, CurveTo, Arc, Close };
        Kind kind = Kind::MoveTo;
        Point p;             // end point (MoveTo, LineTo, curves)
        Point c1, c2;        // control points (curves; c1 only for quadratic)
        Point center;        // arcs
        double radius = 0;
        double startAngle = 0;
        double endAngle = 0;
        bool clockwise = true;
        bool operator==(const Element&) const = default;
    };

    BezierPath() = default;

    static BezierPath rect(const Rect& r);
    static BezierPath oval(const Rect& r);
    static BezierPath roundedRect(const Rect& r, double cornerRadius);
    static BezierPath arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

    void moveTo(Point p);
    void addLineTo(Point p);
    void addQuadCurveTo(Point end, Point control);
    void addCurveTo(Point end, Point control1, Point control2);
    // Adds a line from the current point (if any) to the arc's start, then the arc.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void closePath();
    void append(const BezierPath& other);
    void removeAllPoints() { m_elements.clear(); }
    void apply(const AffineTransform& t);

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }
    // Bounds of the path's points and curves (control points excluded for arcs).
    Rect bounds() const;
    // Even-odd/non-zero insideness by flattening.
    bool contains(Point p) const;
    // Polylines (one per sub-path) that approximate the path within tolerance points.
    std::vector<std::vector<Point>> flattened(double tolerance = 0.1) const;

    // Drawing settings the path carries for stroke() calls of a graphics context.
    double lineWidth = 1;
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;

    bool operator==(const BezierPath& other) const { return m_elements == other.m_elements; }

    // Element-wise interpolation of two paths of the same structure; otherwise to at fraction >= 1, else from.
    static BezierPath interpolate(const BezierPath& from, const BezierPath& to, double fraction);

private:
    std::vector<Element> m_elements;
};

} // namespace host::ui
