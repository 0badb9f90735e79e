#pragma once
// Text measurement and drawing with pango. Measurements are in points and do not depend on the scale
// the text is later drawn at (hinting of metrics is off), so frames computed from them are stable.
#include "host/graphics/AttributedString.h"
#include "host/graphics/Geometry.h"

namespace host::ui {

class GraphicsContext;

class TextLayout {
public:
    struct Options {
        Font defaultFont = Font::system(Font::kLabelFontSize);
        Color defaultColor = Color::black();
        double maxWidth = kGreatestFiniteMagnitude; // wrapping width; unlimited by default
        int numberOfLines = 0;                      // 0: as many as needed
        LineBreakMode lineBreakMode = LineBreakMode::TruncatingTail;
        TextAlignment alignment = TextAlignment::Natural;
        double maxHeight = kGreatestFiniteMagnitude; // lines that do not fit are dropped (truncating the last)
    };

    struct Metrics {
        Size size;          // the laid-out text's extent (not rounded)
        int lineCount = 0;  // lines shown
        bool truncated = false;
        double firstBaseline = 0; // from the top
    };

    static Metrics measure(const AttributedString& text, const Options& options);
    static Size size(const AttributedString& text, const Options& options) { return measure(text, options).size; }
    static Size size(const std::string& text, const Font& font, double maxWidth = kGreatestFiniteMagnitude, int numberOfLines = 0);

    // Draws the text into rect: lines start at rect's top, aligned inside rect's width.
    static void draw(GraphicsContext& context, const AttributedString& text, const Rect& rect, const Options& options);

    // Metrics of a font (ascent, descent, line height) as laid out here.
    static double lineHeight(const Font& font);
    static double ascender(const Font& font);
    static double descender(const Font& font);

    static bool registerFontFile(const std::string& path);
    static std::string familyFor(const std::string& fontName);
};

} // namespace host::ui
