#include "host/graphics/ImageCodec.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"

#include <cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace host::ui {

namespace {

// cairo's ARGB32 is a native-endian 32-bit word; TurboJPEG names byte orders.
constexpr int kTurboArgbFormat = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;

cairo_format_t cairoFormat(Image::Format format)
{
    // A grey image is handed to cairo as an alpha-only surface: cairo resamples the single channel
    // the same way and writes it to PNG as grey.
    return format == Image::Format::ARGB32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8;
}

// A cairo surface over the image's own pixels (no copy). Image rows are 4-byte aligned, which is
// exactly cairo's stride for both formats.
cairo_surface_t* wrap(Image& image)
{
    return cairo_image_surface_create_for_data(image.data(), cairoFormat(image.format()), image.width(),
        image.height(), image.stride());
}

cairo_surface_t* wrap(const Image& image)
{
    // cairo only reads from a source surface; the cast keeps the one wrapping function.
    return wrap(const_cast<Image&>(image));
}

std::uint8_t luma(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

struct PngReader {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->data.size() - reader->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<ImageBytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

ImagePtr decodePng(std::span<const std::uint8_t> data, double scale)
{
    PngReader reader{data};
    cairo_surface_t* loaded = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(loaded);
        return nullptr;
    }
    int width = cairo_image_surface_get_width(loaded);
    int height = cairo_image_surface_get_height(loaded);
    std::shared_ptr<Image> image;
    try {
        image = std::make_shared<Image>(width, height, Image::Format::ARGB32, scale);
    } catch (const std::bad_alloc&) {
        cairo_surface_destroy(loaded);
        return nullptr;
    }
    // cairo hands back RGB24 for opaque files (and other formats for deep ones): painting into our
    // ARGB32 surface normalises all of them.
    cairo_surface_t* target = wrap(*image);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, loaded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(loaded);
    return image;
}

ImagePtr decodeJpeg(std::span<const std::uint8_t> data, double scale)
{
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return nullptr;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* bytes = const_cast<unsigned char*>(data.data());
    auto size = static_cast<unsigned long>(data.size());
    std::shared_ptr<Image> image;
    // The header's size is the sender's word: beyond what a phone camera takes it is refused rather
    // than allocated (the pages are handed out lazily, so a huge claim would not fail cleanly).
    constexpr long long kMaxJpegPixels = 64LL * 1024 * 1024;
    if (tjDecompressHeader3(handle, bytes, size, &width, &height, &subsampling, &colorspace) == 0 && width > 0
        && height > 0 && static_cast<long long>(width) * height <= kMaxJpegPixels) {
        try {
            image = std::make_shared<Image>(width, height, Image::Format::ARGB32, scale);
            // Decoding into a 4-byte-with-alpha layout fills alpha with 255: the result is opaque.
            if (tjDecompress2(handle, bytes, size, image->data(), width, image->stride(), height, kTurboArgbFormat,
                    0)
                != 0) {
                // A truncated file still decodes (grey below the cut); only a hard error is a failure.
                if (tjGetErrorCode(handle) != TJERR_WARNING)
                    image.reset();
            }
        } catch (const std::bad_alloc&) {
            image.reset();
        }
    }
    tjDestroy(handle);
    return image;
}

// Images of the bundle, kept for the life of the environment.
class NamedImageCache {
public:
    ImagePtr find(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_images.find(name);
        return it == m_images.end() ? nullptr : it->second;
    }
    ImagePtr insert(const std::string& name, ImagePtr image)
    {
        std::lock_guard lock(m_mutex);
        return m_images.emplace(name, std::move(image)).first->second;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, ImagePtr> m_images;
};

} // namespace

ImageDataFormat imageDataFormat(std::span<const std::uint8_t> data)
{
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (data.size() >= sizeof kPng && std::memcmp(data.data(), kPng, sizeof kPng) == 0)
        return ImageDataFormat::Png;
    if (data.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return ImageDataFormat::Jpeg;
    return ImageDataFormat::Unknown;
}

ImageBytes pngData(const Image& image)
{
    ImageBytes out;
    if (image.isNull())
        return out;
    cairo_surface_t* surface = wrap(image);
    if (cairo_surface_write_to_png_stream(surface, appendPng, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    cairo_surface_destroy(surface);
    return out;
}

ErrorOr<void> writePng(const Image& image, const std::filesystem::path& path)
{
    if (image.isNull())
        return Error{-1, "cannot write an empty image"};
    ImageBytes data = pngData(image);
    if (data.empty())
        return Error{-1, "PNG encoding failed"};
    std::error_code error;
    std::string_view view(reinterpret_cast<const char*>(data.data()), data.size());
    if (!FileManager::writeAtomically(path, view, &error))
        return Error{error.value() ? error.value() : -1, "cannot write " + path.string() + ": " + error.message()};
    return {};
}

int jpegQualityLevel(double quality)
{
    if (!(quality > 0)) // NaN too
        quality = 0;
    quality = std::min(quality, 1.0);
    return std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
}

ImageBytes jpegData(const Image& image, double quality)
{
    ImageBytes out;
    if (image.isNull())
        return out;
    tjhandle handle = tjInitCompress();
    if (!handle)
        return out;
    bool gray = image.format() == Image::Format::Gray8;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The premultiplied channels are used as they stand, which is drawing over black.
    int rc = tjCompress2(handle, image.data(), image.width(), image.stride(), image.height(),
        gray ? TJPF_GRAY : kTurboArgbFormat, &jpeg, &size, gray ? TJSAMP_GRAY : TJSAMP_420,
        jpegQualityLevel(quality), 0);
    if (rc == 0 && jpeg)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

ImagePtr imageFromData(std::span<const std::uint8_t> data, double scale)
{
    switch (imageDataFormat(data)) {
    case ImageDataFormat::Png:
        return decodePng(data, scale);
    case ImageDataFormat::Jpeg:
        return decodeJpeg(data, scale);
    case ImageDataFormat::Unknown:
        break;
    }
    return nullptr;
}

ImagePtr imageFromFile(const std::filesystem::path& path, double scale)
{
    auto data = FileManager::readData(path);
    if (!data)
        return nullptr;
    return imageFromData(*data, scale);
}

ImagePtr imageNamed(std::string_view name)
{
    if (name.empty())
        return nullptr;
    auto& env = AppEnvironment::current();
    auto& cache = env.singleton<NamedImageCache>();
    std::string key(name);
    if (auto cached = cache.find(key))
        return cached;

    const std::filesystem::path dir = env.resourcesDir() / "images";
    const struct {
        std::string file;
        double scale;
    } candidates[] = {{key + "@2x.png", 2.0}, {key + ".png", 1.0}, {key + ".jpg", 1.0}};
    for (const auto& candidate : candidates) {
        auto path = dir / candidate.file;
        if (!FileManager::fileExists(path))
            continue;
        auto loaded = imageFromFile(path, candidate.scale);
        if (!loaded)
            continue;
        auto named = std::make_shared<Image>(*loaded);
        named->setName(key);
        // Misses are not kept: a resource can appear later (tests add them) and a miss is cheap.
        return cache.insert(key, std::move(named));
    }
    return nullptr;
}

Image scaledImage(const Image& image, int width, int height, Interpolation interpolation, double scale)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    Image out(width, height, image.format(), scale);
    if (image.isNull())
        return out;
    cairo_surface_t* source = wrap(image);
    cairo_surface_t* target = wrap(out);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, static_cast<double>(width) / image.width(), static_cast<double>(height) / image.height());
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, interpolation == Interpolation::None ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return out;
}

Image grayImage(const Image& image)
{
    if (image.format() == Image::Format::Gray8)
        return image;
    Image out(image.width(), image.height(), Image::Format::Gray8, image.scale());
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* src = image.data() + static_cast<std::size_t>(y) * image.stride();
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * out.stride();
        for (int x = 0; x < image.width(); ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, src + x * 4, 4);
            dst[x] = luma((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff);
        }
    }
    return out;
}

Image rotatedCounterClockwise(const Image& image)
{
    Image out(image.height(), image.width(), image.format(), image.scale());
    out.setName(image.name());
    const int bpp = image.format() == Image::Format::ARGB32 ? 4 : 1;
    // Source (x, y) lands at (y, width - 1 - x).
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* src = image.data() + static_cast<std::size_t>(y) * image.stride();
        for (int x = 0; x < image.width(); ++x) {
            std::uint8_t* dst = out.data() + static_cast<std::size_t>(image.width() - 1 - x) * out.stride() + y * bpp;
            std::memcpy(dst, src + x * bpp, bpp);
        }
    }
    return out;
}

Image sharpScaledImage(const Image& image, double size, double scale)
{
    if (image.isNull() || !(size > 0) || !(scale > 0))
        return Image(0, 0, Image::Format::Gray8, scale > 0 ? scale : 1.0);
    double factor = std::min(size / image.width(), size / image.height());
    // Cut to whole pixels, but do not lose a pixel to the rounding of factor itself (27 x (200 / 27)).
    auto pixels = [&](int extent) { return static_cast<int>(std::floor(extent * factor * scale + 1e-9)); };
    return scaledImage(grayImage(image), pixels(image.width()), pixels(image.height()), Interpolation::None, scale);
}

Size jpegCompressionSize(Size points)
{
    constexpr double kBoundary = 1280;
    constexpr double kShortSide = 800;
    double w = points.width, h = points.height;
    if (w < kBoundary && h < kBoundary)
        return points;
    double longer = std::max(w, h), shorter = std::min(w, h);
    if (longer <= 2 * shorter) {
        double ratio = longer / kBoundary;
        return w >= h ? Size{kBoundary, h / ratio} : Size{w / ratio, kBoundary};
    }
    if (shorter < kBoundary)
        return points;
    double ratio = shorter / kShortSide;
    return w <= h ? Size{kShortSide, h / ratio} : Size{w / ratio, kShortSide};
}

Image resizedImage(const Image& image, Size size)
{
    auto whole = [](double v) { return v >= 1 ? static_cast<int>(std::min(v, 1e6)) : 1; };
    return scaledImage(image, whole(size.width), whole(size.height), Interpolation::Smooth, 1.0);
}

ImageBytes compressedJpegData(const Image& image, double targetKilobytes)
{
    auto fits = [&](const ImageBytes& data) { return data.size() / 1024.0 <= targetKilobytes; };
    ImageBytes data = jpegData(image, 1.0);
    if (fits(data) || image.isNull())
        return data;

    // The resize always starts from the original, so each pass differs only in quality. Tenths are
    // counted as integers so that the last pass is quality 0 exactly.
    Image resized = resizedImage(image, jpegCompressionSize({image.pointWidth(), image.pointHeight()}));
    for (int tenths = 8; tenths >= 0; --tenths) {
        data = jpegData(resized, tenths / 10.0);
        if (fits(data))
            return data;
    }
    // Still too large at the lowest quality: halve the picture until it fits, so the budget holds.
    while (!fits(data) && (resized.width() > 1 || resized.height() > 1)) {
        resized = scaledImage(resized, std::max(1, resized.width() / 2), std::max(1, resized.height() / 2),
            Interpolation::Smooth, 1.0);
        data = jpegData(resized, 0);
    }
    return data;
}

} // namespace host::ui
