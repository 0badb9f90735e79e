#pragma once
// One frame or still of a capture: 32-bit BGRA pixels (premultiplied, as cairo's ARGB32 lies in
// memory), its presentation time, its metadata attachments (the EXIF dictionary with
// "BrightnessValue") and, for a still of a JPEG output, the encoded data.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace host::media {

class SampleBuffer {
public:
    SampleBuffer(int width, int height, double presentationTime, double brightnessValue);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerRow() const { return m_width * 4; }
    const std::uint8_t* baseAddress() const { return m_pixels.get(); }
    std::uint8_t* mutableBaseAddress() { return m_pixels.get(); }
    std::size_t dataSize() const { return m_size; }
    // Made again for another frame of the same size (the session reuses buffers nobody holds).
    void reuse(double presentationTime, double brightnessValue)
    {
        m_presentationTime = presentationTime;
        m_brightnessValue = brightnessValue;
        m_jpeg.reset();
    }
    double presentationTime() const { return m_presentationTime; } // seconds since the session started
    double exifBrightnessValue() const { return m_brightnessValue; }
    // The attachments as the platform's metadata dictionary: {"{Exif}": {"BrightnessValue": ...}}.
    nlohmann::json attachments() const;

    // The still's JPEG data (stills of a JPEG output only).
    const std::optional<std::vector<std::uint8_t>>& jpegData() const { return m_jpeg; }
    void setJpegData(std::vector<std::uint8_t> jpeg) { m_jpeg = std::move(jpeg); }
    // A still whose pixels were never drawn (the handset injected its JPEG): no pixel rows.
    void dropPixels()
    {
        m_pixels.reset();
        m_size = 0;
    }

private:
    int m_width;
    int m_height;
    double m_presentationTime;
    double m_brightnessValue;
    // Not cleared when made: every frame is drawn over its whole area.
    std::unique_ptr<std::uint8_t[]> m_pixels;
    std::size_t m_size = 0;
    std::optional<std::vector<std::uint8_t>> m_jpeg;
};

using SampleBufferPtr = std::shared_ptr<const SampleBuffer>;

} // namespace host::media
