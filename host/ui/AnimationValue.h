#pragma once
// A value that a layer property takes and an animation interpolates.
#include "host/graphics/BezierPath.h"
#include "host/graphics/Color.h"
#include "host/graphics/Geometry.h"

#include <optional>
#include <variant>

namespace host::ui {

using AnimationValue = std::variant<std::monostate, double, Point, Size, Rect, Color, AffineTransform, BezierPath>;

inline bool hasValue(const AnimationValue& v) { return !std::holds_alternative<std::monostate>(v); }

// Linear interpolation of two values of one kind; a mismatch yields to at fraction >= 1, else from.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction);

template <class T>
std::optional<T> valueAs(const AnimationValue& v)
{
    if (auto p = std::get_if<T>(&v))
        return *p;
    return std::nullopt;
}

} // namespace host::ui
