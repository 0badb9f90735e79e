#pragma once
// A colour as red, green, blue and alpha in 0...1 (not premultiplied), with the platform's named colours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::ui {

struct Color {
    double r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0) : r(red), g(green), b(blue), a(alpha) {}

    bool operator==(const Color&) const = default;

    // 0xRRGGBB, opaque.
    static Color fromRgb(std::uint32_t rgb, double alpha = 1.0);
    // 0-255 components.
    static Color fromRgb255(int red, int green, int blue, double alpha = 1.0);
    static Color white(double w, double alpha = 1.0) { return Color(w, w, w, alpha); }
    // Hex text of 3 (RGB), 4 (ARGB), 6 (RRGGBB) or 8 (AARRGGBB) digits, optional "#" or "0x",
    // white space trimmed, any case; nullopt for anything else.
    static std::optional<Color> parseHex(std::string_view text);

    Color withAlpha(double alpha) const { return Color(r, g, b, alpha); }
    // "#RRGGBB" or "#RRGGBBAA" when not opaque.
    std::string hexString() const;
    // Components rounded to 0-255.
    int red255() const;
    int green255() const;
    int blue255() const;
    int alpha255() const;
    bool isClear() const { return a <= 0; }

    static constexpr Color clear() { return Color(0, 0, 0, 0); }
    static constexpr Color black() { return Color(0, 0, 0, 1); }
    static constexpr Color white() { return Color(1, 1, 1, 1); }
    static constexpr Color red() { return Color(1, 0, 0, 1); }
    static constexpr Color green() { return Color(0, 1, 0, 1); }
    static constexpr Color blue() { return Color(0, 0, 1, 1); }
    static constexpr Color yellow() { return Color(1, 1, 0, 1); }
    static constexpr Color orange() { return Color(1, 0.5, 0, 1); }
    static constexpr Color gray() { return Color(0.5, 0.5, 0.5, 1); }
    static constexpr Color lightGray() { return Color(2.0 / 3, 2.0 / 3, 2.0 / 3, 1); }
    static constexpr Color darkGray() { return Color(1.0 / 3, 1.0 / 3, 1.0 / 3, 1); }
    // The tint of system-style controls.
    static constexpr Color systemBlue() { return Color(0, 122.0 / 255, 1, 1); }
    static constexpr Color systemGreen() { return Color(52.0 / 255, 199.0 / 255, 89.0 / 255, 1); }
    // Placeholder text of text fields.
    static constexpr Color placeholderGray() { return Color(60.0 / 255, 60.0 / 255, 67.0 / 255, 0.3); }
};

std::string toString(const Color& c);

} // namespace host::ui
