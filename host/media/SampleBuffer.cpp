/*
 * Allocates width × height × 4 uninitialised pixel bytes and reports the brightness as an EXIF
 * attachment.
 */
#include "host/media/SampleBuffer.h"

#include <nlohmann/json.hpp>

namespace host::media {

SampleBuffer::SampleBuffer(int width, int height, double presentationTime, double brightnessValue)
    : m_width(width), m_height(height), m_presentationTime(presentationTime), m_brightnessValue(brightnessValue),
      m_pixels(new std::uint8_t[static_cast<std::size_t>(width) * height * 4]),
      m_size(static_cast<std::size_t>(width) * height * 4)
{
}

nlohmann::json SampleBuffer::attachments() const
{
    return {{"{Exif}", {{"BrightnessValue", m_brightnessValue}}}};
}

} // namespace host::media
