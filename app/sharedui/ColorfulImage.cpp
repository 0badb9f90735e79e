/*
 * Renders small bitmaps from colours and images in offscreen contexts. It also looks up bundle
 * images by name, retrying without the extension.
 */
#include "app/sharedui/ColorfulImage.h"

#include "host/graphics/GraphicsContext.h"
#include "host/graphics/ImageCodec.h"

#include <cmath>
#include <memory>
#include <string>

using namespace host::ui;

ImagePtr ColorfulImage::imageWithColor(const Color& color)
{
    ImageContext canvas({1, 1}, 1.0);
    canvas.context().setFillColor(color);
    canvas.context().fillRect({0, 0, 1, 1});
    return std::make_shared<Image>(canvas.image());
}

Image ColorfulImage::tintedImageWithColor(const Image& image, const Color& color)
{
    Rect r{0, 0, image.pointWidth(), image.pointHeight()};
    ImageContext canvas(r.size, image.scale());
    auto& cg = canvas.context();
    cg.setFillColor(color);
    cg.fillRect(r);
    // DestinationIn keeps the fill only where the image is opaque, which gives the colour in the
    // image's shape. The multiply pass then brings back the image's shading.
    cg.setBlendMode(BlendMode::DestinationIn);
    cg.drawImage(image, r);
    cg.setBlendMode(BlendMode::Multiply);
    cg.drawImage(image, r);
    return canvas.image();
}

ImagePtr ColorfulImage::kvbBundleImageNamed(std::string_view name)
{
    if (auto image = imageNamed(name))
        return image;
    // Reached only when the name as given found nothing. A name that is only the extension is not
    // stripped.
    for (std::string_view ext : {".png", ".jpg"})
        if (name.size() > ext.size() && name.ends_with(ext))
            return imageNamed(name.substr(0, name.size() - ext.size()));
    return nullptr;
}

std::optional<Color> ColorfulImage::colorAtPixel(const Image& image, Point point)
{
    Rect bounds{0, 0, image.pointWidth(), image.pointHeight()};
    if (!bounds.contains(point))
        return std::nullopt;
    ImageContext canvas({1, 1}, 1.0);
    auto& cg = canvas.context();
    // Copy replaces the transparent pixel rather than blending onto it.
    cg.setBlendMode(BlendMode::Copy);
    // The image is shifted by the truncated point so that the pixel at that point lands on the
    // context's single pixel at the origin; (12.7, 3.2) draws the image at (-12, -3).
    cg.drawImage(image, {-std::trunc(point.x), -std::trunc(point.y), std::trunc(bounds.width()),
                         std::trunc(bounds.height())});
    Image pixel = canvas.image();
    Image::Rgba rgba = pixel.pixel(0, 0);
    // The bitmap holds premultiplied components.
    double a = rgba.a / 255.0;
    return Color(rgba.r / 255.0 * a, rgba.g / 255.0 * a, rgba.b / 255.0 * a, a);
}
