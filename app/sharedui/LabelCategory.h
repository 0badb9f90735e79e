#pragma once
// Attributes kept with a label (character and line spacing, a highlighted keyword, an underlined
// part) and the measurement that applies them; plus three helpers that respace a label's text.
#include "host/graphics/Color.h"
#include "host/graphics/Font.h"
#include "host/graphics/Geometry.h"
#include "host/ui/Label.h"

#include <functional>
#include <optional>
#include <string>

struct LabelAttributes {
    double characterSpace = 0;
    double lineSpace = 0;
    std::optional<std::string> keywords;
    std::optional<host::ui::Font> keywordsFont;
    std::optional<host::ui::Color> keywordsColor;
    std::optional<std::string> underlineStr;
    std::optional<host::ui::Color> underlineColor;
};

class LabelCategory {
public:
    LabelCategory() = delete;

    // The attributes stored with the label (defaults for a label that has none). They live as long
    // as the label; labels must be owned by a shared pointer, as every view is.
    static LabelAttributes attributes(const host::ui::Label& label);
    static float characterSpace(const host::ui::Label& label);
    static void setCharacterSpace(host::ui::Label& label, double space);
    static float lineSpace(const host::ui::Label& label);
    static void setLineSpace(host::ui::Label& label, double space);
    static void setKeywords(host::ui::Label& label, std::optional<std::string> keywords);
    static void setKeywordsFont(host::ui::Label& label, std::optional<host::ui::Font> font);
    static void setKeywordsColor(host::ui::Label& label, std::optional<host::ui::Color> color);
    static void setUnderlineStr(host::ui::Label& label, std::optional<std::string> text);
    static void setUnderlineColor(host::ui::Label& label, std::optional<host::ui::Color> color);

    // Applies the attributed text built from the attributes and returns the size the label needs
    // within the width.
    static host::ui::Size getLableRectWithMaxWidth(host::ui::Label& label, double maxWidth);

    // The text centred with that line spacing; the label then sizes itself to fit.
    static void changeLineSpaceForLabel(host::ui::Label& label, double space);
    // The text with that kerning; the label then sizes itself to fit.
    static void changeWordSpaceForLabel(host::ui::Label& label, double space);
    static void changeSpaceForLabel(host::ui::Label& label, double lineSpace, double wordSpace);

private:
    static void update(host::ui::Label& label, const std::function<void(LabelAttributes&)>& change);
};
