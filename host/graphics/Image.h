#pragma once
// A bitmap image: 8-bit RGBA (premultiplied, in cairo's native ARGB32 byte order) or 8-bit grey.
// The view layer renders into it, image views draw it, and the encoders turn it into PNG or JPEG.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class Image {
public:
    enum class Format { ARGB32, Gray8 };

    Image() = default;
    Image(int width, int height, Format format = Format::ARGB32, double scale = 1.0);

    int width() const { return m_width; }    // pixels
    int height() const { return m_height; }  // pixels
    double scale() const { return m_scale; } // pixels per point
    double pointWidth() const { return m_scale > 0 ? m_width / m_scale : m_width; }
    double pointHeight() const { return m_scale > 0 ? m_height / m_scale : m_height; }
    void setScale(double scale) { m_scale = scale; }
    Format format() const { return m_format; }
    int stride() const { return m_stride; } // bytes per row
    bool isNull() const { return m_width <= 0 || m_height <= 0; }

    std::uint8_t* data() { return m_pixels.data(); }
    const std::uint8_t* data() const { return m_pixels.data(); }
    std::size_t byteCount() const { return m_pixels.size(); }

    // The name it was loaded under from the bundle ("" otherwise); tests and the operator read it.
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Unpremultiplied RGBA of one pixel (grey images give r = g = b, a = 255).
    struct Rgba {
        std::uint8_t r, g, b, a;
        bool operator==(const Rgba&) const = default;
    };
    Rgba pixel(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    double m_scale = 1.0;
    Format m_format = Format::ARGB32;
    std::vector<std::uint8_t> m_pixels;
    std::string m_name;
};

using ImagePtr = std::shared_ptr<const Image>;

} // namespace host::ui
