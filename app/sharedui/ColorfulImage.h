#pragma once
// Images made of a colour, tinted images, the bundle's images by name, and the colour of one pixel.
#include "host/graphics/Color.h"
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"

#include <optional>
#include <string_view>

class ColorfulImage {
public:
    ColorfulImage() = delete;

    // A 1 x 1 image at scale 1 filled with the colour (stretched by whoever draws it).
    static host::ui::ImagePtr imageWithColor(const host::ui::Color& color);
    // The colour filling the image's shape, with the image drawn over it in multiply blend mode.
    static host::ui::Image tintedImageWithColor(const host::ui::Image& image, const host::ui::Color& color);
    // The bundle's image of that name, as the platform finds it ("pass.png" finds the image "pass").
    static host::ui::ImagePtr kvbBundleImageNamed(std::string_view name);
    // The premultiplied colour of the image drawn into one pixel at the point (in points); nothing
    // outside the image.
    static std::optional<host::ui::Color> colorAtPixel(const host::ui::Image& image, host::ui::Point point);
};
