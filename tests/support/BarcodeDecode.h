#pragma once
// Reads QR codes and Code 128 barcodes back out of an image, as a scanner pointed at the screen would.
#include "host/graphics/Image.h"

#include <string>
#include <vector>

namespace testsupport {

struct Decoded {
    enum class Type { QrCode, Code128, Other };
    Type type = Type::Other;
    std::string text; // the payload; for a QR code its bytes as scanned (UTF-8 for our codes)
};

// Every symbol zbar finds in the image (scanned as grey; translucent pixels as drawn over white).
std::vector<Decoded> decodeBarcodes(const host::ui::Image& image);

} // namespace testsupport
