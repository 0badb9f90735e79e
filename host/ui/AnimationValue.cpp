/*
 * Interpolates two animation values of the same kind component by component. When the kinds
 * differ, or the kind cannot be blended, it steps from the start value to the end value at
 * fraction 1.
 */
#include "host/ui/AnimationValue.h"

namespace host::ui {

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double f)
{
    // mix is linear and not clamped, so a fraction outside 0...1 extrapolates, e.g. from 10 to 20
    // at f = 1.5 gives 25.
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    // Variant indices are compared, so a double against a Point, or any value against an empty
    // one, switches abruptly at the end.
    if (from.index() != to.index())
        return f >= 1 ? to : from;
    if (auto a = std::get_if<double>(&from))
        return mix(*a, std::get<double>(to));
    if (auto a = std::get_if<Point>(&from)) {
        auto& b = std::get<Point>(to);
        return Point{mix(a->x, b.x), mix(a->y, b.y)};
    }
    if (auto a = std::get_if<Size>(&from)) {
        auto& b = std::get<Size>(to);
        return Size{mix(a->width, b.width), mix(a->height, b.height)};
    }
    if (auto a = std::get_if<Rect>(&from)) {
        auto& b = std::get<Rect>(to);
        return Rect{mix(a->x(), b.x()), mix(a->y(), b.y()), mix(a->width(), b.width()), mix(a->height(), b.height())};
    }
    if (auto a = std::get_if<Color>(&from)) {
        auto& b = std::get<Color>(to);
        return Color{mix(a->r, b.r), mix(a->g, b.g), mix(a->b, b.b), mix(a->a, b.a)};
    }
    if (auto a = std::get_if<AffineTransform>(&from)) {
        auto& b = std::get<AffineTransform>(to);
        // Interpolate the components so that rotations turn rather than shear.
        double ra = a->rotationAngle(), rb = b.rotationAngle();
        // Halfway from a 0 to a π/2 rotation this gives a π/4 rotation with scales mixed
        // separately, not the average of the two matrices.
        return AffineTransform::compose(mix(a->scaleX(), b.scaleX()), mix(a->scaleY(), b.scaleY()), mix(ra, rb),
                                        mix(a->tx, b.tx), mix(a->ty, b.ty));
    }
    if (auto a = std::get_if<BezierPath>(&from))
        return BezierPath::interpolate(*a, std::get<BezierPath>(to), f);
    // Two empty values end here too.
    return f >= 1 ? to : from;
}

} // namespace host::ui
