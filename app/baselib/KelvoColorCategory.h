#pragma once
// The base library's colour operations on the platform's colour class: colours from 0xRRGGBB numbers
// (every subsystem that names a colour by number uses colorWithHex), from hex texts (white for any
// text that cannot be read), and random colours.
#include "host/graphics/Color.h"

#include <cstdint>
#include <string_view>

class KelvoColorCategory {
public:
    KelvoColorCategory() = delete;

    // Bits 16-23 red, 8-15 green, 0-7 blue; higher bits are ignored.
    static host::ui::Color colorWithHex(std::uint64_t hex);
    static host::ui::Color colorWithHex(std::uint64_t hex, double alpha);
    // Trimmed; 5 characters or fewer: white; then "#" or "0x"/"0X" dropped; exactly 6 characters read
    // as hex up to the first non-hex digit ("12G456" reads as 0x12); any other length: white.
    static host::ui::Color colorWithString(std::string_view text);
    static host::ui::Color randomColor();
    static host::ui::Color randomColorWithAlpha(double alpha);
};
