/*
 * Helpers that turn icon-font descriptions into label styling or into rendered images. iconfont
 * returns a factory rather than a description, so each call yields a new one with the glyph set.
 * setIcon and imageWithIcon register the icon font before naming it.
 */
#include "app/sharedui/IconFontCategory.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/Renderer.h"
#include "host/ui/Screen.h"

using namespace host::ui;

std::function<std::shared_ptr<ZQIconFont>()> IconFontCategory::iconfont(std::string itemName)
{
    // The name is moved into the closure, so every call of the returned function builds a new
    // description with that glyph.
    return [name = std::move(itemName)] {
        auto icon = std::make_shared<ZQIconFont>();
        icon->setIcon(name);
        return icon;
    };
}

void IconFontCategory::setIcon(Label& label, const ZQIconFont& icon)
{
    ZQIconFont::registerIconFont();
    label.setFont(Font::named(ZQIconFont::fontFamily(), static_cast<double>(icon.iconSize())));
    label.setTextColor(ColorCategory::zq_colorWithHexString(icon.iconColor()));
    label.setText(icon.icon());
}

Image IconFontCategory::imageWithIcon(const std::string& icon, const std::string& fontName, unsigned size,
                                      std::optional<Color> color)
{
    // Only the icon font's own family is registered here; any other font name is used as given.
    if (fontName == ZQIconFont::fontFamily())
        ZQIconFont::registerIconFont();
    // One value serves as the square's edge and as the font size: size 24 gives a 24 by 24 canvas
    // holding a 24-point glyph.
    const double side = size;
    ImageContext canvas({side, side}, Screen::main().scale());
    auto label = Label::create({0, 0, side, side});
    label->setFont(Font::named(fontName, side));
    label->setText(icon);
    if (color)
        label->setTextColor(*color);
    Renderer::renderLayer(canvas.context(), *label->layer());
    return canvas.image();
}
