#pragma once
// Encoding, decoding and resampling of Images: PNG through cairo, JPEG through TurboJPEG, scaling
// through cairo (smooth, or nearest-neighbour for codes that scanners read), the JPEG compression
// to a byte budget that uploads use, and the bundle's named images.
#include "host/foundation/ErrorOr.h"
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace host::ui {

using ImageBytes = std::vector<std::uint8_t>;

enum class ImageDataFormat { Unknown, Png, Jpeg };

// Recognises the data by its signature.
ImageDataFormat imageDataFormat(std::span<const std::uint8_t> data);

// PNG of the image (RGBA, or grey for a Gray8 image); empty for a null image.
ImageBytes pngData(const Image& image);
ErrorOr<void> writePng(const Image& image, const std::filesystem::path& path);

// Baseline JPEG of the image. quality runs from 0 (smallest) to 1 (best) and is clamped to that
// range. JPEG has no alpha: translucent pixels come out as if drawn over black. Empty for a null image.
ImageBytes jpegData(const Image& image, double quality);
// The TurboJPEG quality (1...100) a quality of 0...1 maps to.
int jpegQualityLevel(double quality);

// Decodes PNG or JPEG data into an ARGB32 image of the given scale (pixels per point); nullptr
// for anything else, for damaged data and for images too large to hold.
ImagePtr imageFromData(std::span<const std::uint8_t> data, double scale = 1.0);
ImagePtr imageFromFile(const std::filesystem::path& path, double scale = 1.0);

// An image of the application bundle: <resources>/images/<name>@2x.png (scale 2), <name>.png or
// <name>.jpg (scale 1), first found wins. Kept per environment once loaded; nullptr when missing
// (and for the empty name).
ImagePtr imageNamed(std::string_view name);

enum class Interpolation {
    Smooth, // bilinear / box filtered, for photos and screenshots
    None,   // nearest neighbour: module edges stay sharp and no grey appears between black and white
};

// The image resampled to width x height pixels (at least 1 x 1), in the same format, with the given
// scale. Edges are padded rather than faded, so a shrunk opaque image stays opaque.
Image scaledImage(const Image& image, int width, int height, Interpolation interpolation, double scale = 1.0);

// The image as 8-bit grey (luma of the colour as drawn over black); a copy for a Gray8 image.
Image grayImage(const Image& image);

// The image turned a quarter turn counter-clockwise (what a left-oriented image shows on screen).
Image rotatedCounterClockwise(const Image& image);

// Sharp scaling of a generated code image into a square of size points: the factor is the smaller
// of size / width and size / height, the bitmap is (width x factor) by (height x factor) pixels
// truncated, times scale (pixels per point) for a sharper copy, drawn in grey without interpolation.
Image sharpScaledImage(const Image& image, double size, double scale = 1.0);

// --- JPEG to a byte budget (screenshots and photos before upload) ---

// The size in points to compress to: kept when both sides are below 1280; when the longer side is at
// most twice the shorter, the longer becomes 1280; otherwise kept unless the shorter side is 1280 or
// more, in which case the shorter becomes 800. Proportions are kept.
Size jpegCompressionSize(Size points);

// The image redrawn smoothly at the size cut to whole pixels (at least 1), at scale 1.
Image resizedImage(const Image& image, Size size);

// JPEG data of at most targetKilobytes x 1024 bytes: first at quality 1; while above the target, the
// image resized to jpegCompressionSize and encoded at 0.8, then 0.7, 0.6 ... down to 0. Should even
// quality 0 be too large, the resized image is halved (at quality 0) until it fits or is one pixel.
ImageBytes compressedJpegData(const Image& image, double targetKilobytes);

} // namespace host::ui
