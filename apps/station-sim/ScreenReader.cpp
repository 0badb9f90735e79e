/*
 * Decodes the picture with the host image decoder and hands its pixels to the capture-metadata
 * scanner, returning each found object's string value; an undecodable file gives none.
 */
#include "ScreenReader.h"

#include "host/graphics/ImageCodec.h"
#include "host/media/CaptureMetadataOutput.h"

namespace stationsim {

std::vector<std::string> codesOnScreen(const std::filesystem::path& picture)
{
    std::vector<std::string> codes;
    auto image = host::ui::imageFromFile(picture);
    if (!image)
        return codes;
    for (const auto& object : host::media::CaptureMetadataOutput::scan(image->data(), image->width(), image->height(), image->stride()))
        codes.push_back(object.stringValue);
    return codes;
}

} // namespace stationsim
