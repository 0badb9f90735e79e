#pragma once
// Helpers on images: the average colour the torch test reads from camera frames, and the resizing
// and JPEG compression that screenshots and photos go through before they are uploaded.
#include "host/graphics/Color.h"
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"

#include <cstdint>
#include <vector>

class ImageCategory {
public:
    ImageCategory() = delete;

    // The image drawn into one premultiplied RGBA pixel; the colour components are that pixel's
    // premultiplied values times the alpha, so an opaque image gives its plain average.
    static host::ui::Color averageColor(const host::ui::Image& image);
    // The image scaled to fill the size with its proportions kept, centred on the overflowing axis
    // and cut to exactly that size (scale 1).
    static host::ui::Image imageCompressTargetSize(const host::ui::Image& image, host::ui::Size size);
    // The size in points to compress to (sides below 1280 kept; else the longer side 1280, or the
    // shorter 800 for very long images).
    static host::ui::Size sk_ImageSize(const host::ui::Image& image);
    // The image redrawn at the size cut to whole numbers, scale 1.
    static host::ui::Image resizedImage(const host::ui::Image& image, host::ui::Size size);
    // JPEG data of at most targetKilobytes: quality 1 first, then resized and encoded at 0.8, 0.7, ...
    static std::vector<std::uint8_t> compressImage(const host::ui::Image& image, double targetKilobytes);
};
