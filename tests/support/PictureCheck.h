#pragma once
// Checks of what a rendered picture shows: the colour at a point of a view, the colour most of a view's
// area has (its background), and the pixels drawn on it (text, marks, pictures). Views are located in
// the picture by their frames in the window, at the picture's scale.
#include "host/graphics/Image.h"
#include "host/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace testsupport::picture {

using host::ui::Image;
using host::ui::Rect;
using host::ui::View;
using Rgba = Image::Rgba;


inline int distance(Rgba a, Rgba b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

inline Rgba hex(std::uint32_t rgb)
{
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb), 255};
}

inline ::testing::AssertionResult near(Rgba actual, std::uint32_t expected, int tolerance = 12)
{
    if (distance(actual, hex(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    char text[64];
    std::snprintf(text, sizeof text, "%02X%02X%02X, expected %06X", actual.r, actual.g, actual.b, expected);
    return ::testing::AssertionFailure() << text;
}

inline bool greenish(Rgba c) { return c.g > c.r + 60 && c.g > c.b + 30; }
inline bool reddish(Rgba c) { return c.r > c.g + 60 && c.r > c.b + 60; }
inline bool bluish(Rgba c) { return c.b > c.r + 50 && c.b > c.g + 50; }

// A view's area in the picture, in pixels.
struct Area {
    int x0, y0, x1, y1;
};

inline Area areaOf(const Image& shot, const View& view)
{
    const Rect r = view.convertRect(view.bounds(), nullptr);
    const double s = shot.scale();
    Area a{static_cast<int>(r.minX() * s), static_cast<int>(r.minY() * s), static_cast<int>(r.maxX() * s),
           static_cast<int>(r.maxY() * s)};
    a.x0 = std::clamp(a.x0, 0, shot.width());
    a.x1 = std::clamp(a.x1, 0, shot.width());
    a.y0 = std::clamp(a.y0, 0, shot.height());
    a.y1 = std::clamp(a.y1, 0, shot.height());
    return a;
}

// The pixel at a point of the screen, in points.
inline Rgba pointAt(const Image& shot, double x, double y)
{
    return shot.pixel(static_cast<int>(x * shot.scale()), static_cast<int>(y * shot.scale()));
}

// The pixel at a fraction of a view's area; (0, 0.5) is one pixel inside its left edge, half-way down.
inline Rgba at(const Image& shot, const View& view, double fx, double fy)
{
    const Area a = areaOf(shot, view);
    const int x = std::clamp(a.x0 + 1 + static_cast<int>((a.x1 - a.x0 - 3) * fx), 0, shot.width() - 1);
    const int y = std::clamp(a.y0 + 1 + static_cast<int>((a.y1 - a.y0 - 3) * fy), 0, shot.height() - 1);
    return shot.pixel(x, y);
}

// The colour most of a view's area has: its background.
inline Rgba backgroundOf(const Image& shot, const View& view)
{
    std::map<std::uint32_t, int> counts;
    const Area a = areaOf(shot, view);
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            const Rgba c = shot.pixel(x, y);
            ++counts[(static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b];
        }
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            best = colour;
        }
    return hex(best);
}

// Pixels of a view's area far from its background, or those a test picks: what is drawn on it.
inline int count(const Image& shot, const View& view, const std::function<bool(Rgba)>& picks)
{
    int n = 0;
    const Area a = areaOf(shot, view);
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            n += picks(shot.pixel(x, y)) ? 1 : 0;
    return n;
}

inline int inkIn(const Image& shot, const View& view)
{
    const Rgba ground = backgroundOf(shot, view);
    return count(shot, view, [&](Rgba c) { return distance(c, ground) > 80; });
}

} // namespace testsupport::picture
