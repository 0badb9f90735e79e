#pragma once
// The base library's image operations on the platform's image class: solid and drawn images, tinting,
// scaling, JPEG compression to a size limit, and snapshots of views.
#include "host/graphics/BezierPath.h"
#include "host/graphics/Color.h"
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"
#include "host/graphics/ImageCodec.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace host::ui {
class View;
}

class KelvoImageCategory {
public:
    KelvoImageCategory() = delete;

    // The bundle's image of that name (one application bundle holds every class here).
    static host::ui::ImagePtr imageNamedInBundleForClass(std::string_view name, std::string_view className);
    // A solid image of the size at the main screen's scale.
    static host::ui::ImagePtr imageWithColor(const host::ui::Color& color, host::ui::Size size);
    // The rectangle (0, 0, size) filled with the fill colour; with a path, the path stroked in the
    // stroke colour (black when none) at the line width; without a fill colour the rectangle is part of
    // the stroked path too.
    static host::ui::ImagePtr imageWithBackgroundColor(std::optional<host::ui::Color> fill,
                                                       std::optional<host::ui::Color> stroke,
                                                       const std::optional<host::ui::BezierPath>& path,
                                                       host::ui::Size size, double lineWidth);
    // The image's shape and transparency in one solid colour, at the image's own scale.
    static host::ui::ImagePtr imageWithColor(const host::ui::Image& image, const host::ui::Color& color);
    static host::ui::ImagePtr changeImageColor(const host::ui::Image& image, const host::ui::Color& color)
    {
        return imageWithColor(image, color);
    }
    // Drawn into exactly that size (points become pixels: scale 1).
    static host::ui::ImagePtr imageScaledToSize(const host::ui::Image& image, host::ui::Size size);
    static host::ui::ImagePtr imageCompressForWidth(const host::ui::Image& image, double width);
    static host::ui::ImagePtr imageCompressForHeight(const host::ui::Image& image, double height);

    // JPEG data within limitKB kilobytes (1024 bytes) if the qualities allow: quality 1 first, then
    // 0.8, 0.7 ... down to just under 0.1 (single precision, nine encodings at most), stopping early
    // when a step no longer shrinks the data. Nothing for no image. The encoder is the JPEG codec; a
    // test hands in its own to see the qualities tried.
    using JpegEncoder = std::function<host::ui::ImageBytes(const host::ui::Image&, double quality)>;
    static std::optional<host::ui::ImageBytes> imageCompressToMaxDataSizeKBytes(const host::ui::Image* image,
                                                                                double limitKB,
                                                                                const JpegEncoder& encoder = {});

    // A snapshot of the view at its frame's size; a scroll view is captured with its whole content.
    static host::ui::ImagePtr yy_snapShotForView(host::ui::View& view);
    // An opaque image of the size, at the main screen's scale, into which the view is rendered.
    static host::ui::ImagePtr yy_snapShotForView(host::ui::View& view, host::ui::Size size);
};
