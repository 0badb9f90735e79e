/*
 * Converts colours between 0...1 doubles, byte components and hex text: parseHex reads hex digits
 * into components, the 255 accessors clamp and round them back, and hexString formats through
 * those accessors.
 */
#include "host/graphics/Color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace host::ui {

Color Color::fromRgb(std::uint32_t rgb, double alpha)
{
    // Example: 0xFF8000 gives red 1, green 128/255 ≈ 0.502 and blue 0.
    return Color(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

Color Color::fromRgb255(int red, int green, int blue, double alpha)
{
    return Color(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

std::optional<Color> Color::parseHex(std::string_view text)
{
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // "0x" is tested before "#", and only one prefix is removed.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    else if (!text.empty() && text[0] == '#')
        text.remove_prefix(1);
    std::uint32_t v = 0;
    for (char ch : text) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return std::nullopt;
        // Digits fill v from the right. More than 8 digits shift the first ones out, but those
        // lengths reach the default case below and yield nullopt, as empty text does.
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    // Multiplying a nibble by 17 repeats it into a byte, e.g. "#F80" gives red 255/255 = 1, green
    // 136/255 ≈ 0.533 and blue 0.
    auto nib = [&](int shift) { return ((v >> shift) & 0xf) * 17 / 255.0; };
    auto byte = [&](int shift) { return ((v >> shift) & 0xff) / 255.0; };
    switch (text.size()) {
    case 3:
        return Color(nib(8), nib(4), nib(0), 1);
    case 4:
        return Color(nib(8), nib(4), nib(0), nib(12));
    case 6:
        return Color(byte(16), byte(8), byte(0), 1);
    case 8:
        return Color(byte(16), byte(8), byte(0), byte(24));
    default:
        return std::nullopt;
    }
}

// Values are clamped before scaling, so 1.2 gives 255 and -0.1 gives 0; 0.5 gives 128 because
// 127.5 rounds up.
static int to255(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

int Color::red255() const { return to255(r); }
int Color::green255() const { return to255(g); }
int Color::blue255() const { return to255(b); }
int Color::alpha255() const { return to255(a); }

std::string Color::hexString() const
{
    char buf[16];
    // Opacity is judged after rounding, so an alpha of 0.999 still prints six digits.
    if (alpha255() == 255)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", red255(), green255(), blue255());
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", red255(), green255(), blue255(), alpha255());
    return buf;
}

std::string toString(const Color& c) { return c.hexString(); }

} // namespace host::ui
