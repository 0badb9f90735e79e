/*
 * Builds platform colours from 0xRRGGBB numbers, from hex text by way of that number form, and
 * from a per-thread random engine.
 */
#include "app/baselib/KelvoColorCategory.h"

#include <cctype>
#include <random>
#include <string>

using host::ui::Color;

Color KelvoColorCategory::colorWithHex(std::uint64_t hex) { return colorWithHex(hex, 1.0); }

Color KelvoColorCategory::colorWithHex(std::uint64_t hex, double alpha)
{
    // Each byte is scaled to 0-1: 0xFF8000 gives red 1.0, green 128/255 (about 0.502) and blue 0.
    return Color(((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, alpha);
}

Color KelvoColorCategory::colorWithString(std::string_view text)
{
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // The length test comes before the prefix is removed, so "#12345" (6 characters) passes here
    // but is left with 5 digits and turns white below.
    if (text.size() <= 5)
        return Color::white();
    if (text.front() == '#')
        text.remove_prefix(1);
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.size() != 6)
        return Color::white();
    // A scanner reads hex digits up to the first character that is not one.
    std::uint64_t value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                             ? c - '0'
                                                             : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    return colorWithHex(value);
}

Color KelvoColorCategory::randomColor() { return randomColorWithAlpha(1.0); }

Color KelvoColorCategory::randomColorWithAlpha(double alpha)
{
    // One engine per thread, seeded once from random_device on its first use in that thread.
    static thread_local std::mt19937 engine{std::random_device{}()};
    constexpr std::uint32_t kModulus = 999999999;
    // Each component is one engine draw taken modulo kModulus and divided by it, so it lies in [0,
    // 1).
    auto component = [] { return static_cast<double>(engine() % kModulus) / kModulus; };
    double r = component();
    double g = component();
    double b = component();
    return Color(r, g, b, alpha);
}
