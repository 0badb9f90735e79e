#pragma once
// The icon font's helpers on texts, labels and images:
//     IconFontCategory::setIcon(*label, *IconFontCategory::iconfont(title)()->size()(24)->color()("#6d7793"));
#include "app/sharedui/ZQIconFont.h"
#include "host/graphics/Color.h"
#include "host/graphics/Image.h"
#include "host/ui/Label.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class IconFontCategory {
public:
    IconFontCategory() = delete;

    // Starts the chain: calling the result makes a description with the item name's glyph.
    static std::function<std::shared_ptr<ZQIconFont>()> iconfont(std::string itemName);
    // The icon font at the description's size, its colour, and the glyph as the label's text.
    static void setIcon(host::ui::Label& label, const ZQIconFont& icon);
    // The text drawn with the named font into a square image of size x size points at the screen's
    // scale; without a colour the label's default colour draws it.
    static host::ui::Image imageWithIcon(const std::string& icon, const std::string& fontName, unsigned size,
                                         std::optional<host::ui::Color> color);
};
