#pragma once
// Styled text from HTML (the platform's HTML document reader for attributed text), through libxml2's
// HTML parser, which forgives loose markup. Kept: paragraphs and other blocks (each on lines of its
// own), line breaks, bold (b, strong, headings), italic (i, em), underline (u, a), strike-through
// (s, strike, del) and colours (a "color" attribute or a "color:" style). Scripts, styles and the head
// are dropped; white space collapses as a browser collapses it; the text ends with its last word.
#include "host/graphics/AttributedString.h"
#include "host/graphics/Font.h"

#include <string_view>

namespace host::ui {

// The runs' fonts derive from baseFont (bold and italic change its weight and style).
AttributedString attributedStringFromHtml(std::string_view html, const Font& baseFont = Font::system(12));

} // namespace host::ui
