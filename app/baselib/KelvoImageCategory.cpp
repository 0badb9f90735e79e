/*
 * Draws images in offscreen image contexts and wraps each result in a shared image. The scale
 * comes from the main screen (1 when it reports none) or from the source image, and it is 1 where
 * exact pixel sizes are wanted. The JPEG compressor re-encodes at falling qualities, and snapshots
 * render the view and draw it into a new context; a scroll view is first stretched to its content
 * size.
 */
#include "app/baselib/KelvoImageCategory.h"

#include "host/graphics/GraphicsContext.h"
#include "host/ui/Renderer.h"
#include "host/ui/Screen.h"
#include "host/ui/ScrollView.h"

#include <cmath>

using namespace host::ui;

namespace {
double screenScale()
{
    double s = Screen::main().scale();
    return s > 0 ? s : 1.0;
}
} // namespace

ImagePtr KelvoImageCategory::imageNamedInBundleForClass(std::string_view name, std::string_view)
{
    return imageNamed(name);
}

ImagePtr KelvoImageCategory::imageWithColor(const Color& color, Size size)
{
    return imageWithBackgroundColor(color, std::nullopt, std::nullopt, size, 0);
}

ImagePtr KelvoImageCategory::imageWithBackgroundColor(std::optional<Color> fill, std::optional<Color> stroke,
                                                      const std::optional<BezierPath>& path, Size size, double lineWidth)
{
    ImageContext ic(size, screenScale(), false);
    auto& cg = ic.context();
    const Rect rect{0, 0, size.width, size.height};
    // The width is set first so that the rectangle and the path are both stroked at it.
    cg.setLineWidth(lineWidth);
    if (fill) {
        cg.setFillColor(*fill);
        cg.fillRect(rect);
    }
    if (stroke)
        cg.setStrokeColor(*stroke);
    if (path) {
        // Filling emptied the context's path; otherwise the rectangle is still in it and is stroked too.
        if (!fill)
            cg.strokeRect(rect);
        cg.strokePathWithContextSettings(*path);
    }
    return std::make_shared<Image>(ic.image());
}

ImagePtr KelvoImageCategory::imageWithColor(const Image& image, const Color& color)
{
    const Size size{image.pointWidth(), image.pointHeight()};
    ImageContext ic(size, image.scale() > 0 ? image.scale() : 1.0, false);
    auto& cg = ic.context();
    const Rect rect{0, 0, size.width, size.height};
    cg.drawImage(image, rect);
    // Keep the drawn alpha, replace the colour: what clipping to the image as a mask and filling does.
    cg.setBlendMode(BlendMode::SourceIn);
    cg.setFillColor(color);
    cg.fillRect(rect);
    return std::make_shared<Image>(ic.image());
}

ImagePtr KelvoImageCategory::imageScaledToSize(const Image& image, Size size)
{
    ImageContext ic(size, 1.0, false);
    ic.context().drawImage(image, {0, 0, size.width, size.height});
    return std::make_shared<Image>(ic.image());
}

ImagePtr KelvoImageCategory::imageCompressForWidth(const Image& image, double width)
{
    double w = image.pointWidth();
    // Keeps the aspect ratio: a 200x100 image at width 50 gives height 100*50/200 = 25, and a
    // zero-width image gives height 0.
    return imageScaledToSize(image, {width, w > 0 ? image.pointHeight() * width / w : 0});
}

ImagePtr KelvoImageCategory::imageCompressForHeight(const Image& image, double height)
{
    double h = image.pointHeight();
    return imageScaledToSize(image, {h > 0 ? image.pointWidth() * height / h : 0, height});
}

std::optional<ImageBytes> KelvoImageCategory::imageCompressToMaxDataSizeKBytes(const Image* image, double limitKB,
                                                                               const JpegEncoder& encoder)
{
    if (!image || image->isNull())
        return std::nullopt;
    auto encode = [&](float quality) {
        return encoder ? encoder(*image, quality) : jpegData(*image, quality);
    };
    // Quality 1 comes first; the loop lowers the quality before each encoding, so the next try is
    // 0.8.
    ImageBytes data = encode(1.0f);
    double size = static_cast<double>(data.size()) / 1024.0;
    // Single precision as the loop was written: 0.9 - 0.1 steps, the last one just under 0.1.
    float quality = 0.9f;
    // Stops once the data is within the limit or the qualities run out. For example, a limit of
    // 100 with sizes of 300, 180, 120 and 95 KB at 1, 0.8, 0.7 and 0.6 ends at 0.6. The last data
    // is returned even when it is still over the limit.
    while (size > limitKB && quality > 0.1f) {
        quality -= 0.1f;
        data = encode(quality);
        double newSize = static_cast<double>(data.size()) / 1024.0;
        // An unchanged size means lower qualities no longer shrink the data, so the loop stops
        // early.
        if (newSize == size)
            break;
        size = newSize;
    }
    return data;
}

ImagePtr KelvoImageCategory::yy_snapShotForView(View& view)
{
    if (auto* scroll = dynamic_cast<ScrollView*>(&view)) {
        const Point offset = scroll->contentOffset();
        const Rect frame = scroll->frame();
        const Size content = scroll->contentSize();
        // The offset goes to the origin and the frame to the content size, then a layout pass lays
        // out the whole content before rendering. The frame and the offset are put back
        // afterwards.
        scroll->setContentOffset({0, 0});
        scroll->setFrame({0, 0, content.width, content.height});
        scroll->layoutIfNeeded();
        auto image = yy_snapShotForView(view, scroll->frame().size);
        scroll->setFrame(frame);
        scroll->setContentOffset(offset);
        return image;
    }
    return yy_snapShotForView(view, view.frame().size);
}

ImagePtr KelvoImageCategory::yy_snapShotForView(View& view, Size size)
{
    const double scale = screenScale();
    ImageContext ic(size, scale, true);
    // The render is drawn at its own point size from the origin, so any part beyond the requested
    // size is cut off.
    Image rendered = Renderer::renderView(view, scale, false);
    ic.context().drawImage(rendered, {0, 0, rendered.pointWidth(), rendered.pointHeight()});
    return std::make_shared<Image>(ic.image());
}
