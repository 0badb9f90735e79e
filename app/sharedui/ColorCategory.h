#pragma once
// Colours from the hexadecimal texts the application passes around ("5772FF", "0x535bf5", "#454545").
#include "host/graphics/Color.h"

#include <string_view>

class ColorCategory {
public:
    ColorCategory() = delete;

    // Six hex digits after trimming, upper-casing and dropping a leading "0X" and then a leading "#";
    // anything else is the clear colour. Each pair reads up to its first non-hex character, so a pair
    // that does not start with a hex digit reads as 0.
    static host::ui::Color zq_colorWithHexString(std::string_view text);
    // The same colour with the given alpha (black at that alpha for text that is not a colour).
    static host::ui::Color zq_colorWithHexString(std::string_view text, double alpha);
};

// The screens' shorthand for zq_colorWithHexString(text).
inline host::ui::Color hexColor(std::string_view text) { return ColorCategory::zq_colorWithHexString(text); }
