#include "host/media/CaptureMetadataOutput.h"

#include "host/foundation/TextEncoding.h"

#include <zbar.h>

using namespace zbar; // the C interface lives in this namespace when included from C++

#include <algorithm>
#include <memory>
#include <string_view>
#include <tuple>

namespace host::media {

namespace {

// The frame's luma, for zbar, in a buffer of the calling thread kept from frame to frame: a frame of
// the size before costs no allocation and no zero fill, only the one pass that writes every byte.
// Row by row with plain indexing, so that the compiler turns the loop into vector code (this file
// is built with -O3 for it).
const std::uint8_t* greyPicture(const std::uint8_t* bgra, int width, int height, int stride)
{
    thread_local std::unique_ptr<std::uint8_t[]> buffer;
    thread_local std::size_t capacity = 0;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (capacity < size) {
        buffer.reset(new std::uint8_t[size]);
        capacity = size;
    }
    std::uint8_t* grey = buffer.get();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* __restrict row = bgra + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint8_t* __restrict out = grey + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((row[4 * x + 2] * 77 + row[4 * x + 1] * 150 + row[4 * x] * 29) >> 8);
    }
    return grey;
}

// What zbar reads, in the order the output lists them, and the name each is reported by. Code 39 mod 43
// and ITF-14 are not told apart by zbar: such codes are read as Code 39 (the check character left in
// the text) and Interleaved 2 of 5. zbar reads no Aztec, Data Matrix or PDF417 codes. UPC-A is left
// off, so zbar reports it as the EAN-13 it is a part of.
struct Readable {
    zbar_symbol_type_t symbol;
    const char* type;
};
constexpr Readable kReadable[] = {
    {ZBAR_UPCE, kMetadataObjectTypeUPCE},       {ZBAR_CODE39, kMetadataObjectTypeCode39},
    {ZBAR_EAN13, kMetadataObjectTypeEAN13},     {ZBAR_EAN8, kMetadataObjectTypeEAN8},
    {ZBAR_CODE93, kMetadataObjectTypeCode93},   {ZBAR_CODE128, kMetadataObjectTypeCode128},
    {ZBAR_QRCODE, kMetadataObjectTypeQRCode},   {ZBAR_I25, kMetadataObjectTypeInterleaved2of5},
};

std::vector<std::string> readableTypes()
{
    std::vector<std::string> types;
    for (const auto& r : kReadable)
        types.emplace_back(r.type);
    return types;
}

} // namespace

void CaptureMetadataOutput::setMetadataObjectsDelegate(std::weak_ptr<CaptureMetadataOutputObjectsDelegate> delegate,
                                                       std::shared_ptr<DispatchQueue> queue)
{
    {
        std::lock_guard lock(m_mutex);
        m_hasDelegate = !delegate.expired();
        m_delegate = std::move(delegate);
        m_queue = std::move(queue);
    }
    framesWantedChanged();
}

std::vector<std::string> CaptureMetadataOutput::availableMetadataObjectTypes() const
{
    if (!videoConnection())
        return {};
    return readableTypes();
}

void CaptureMetadataOutput::setMetadataObjectTypes(std::vector<std::string> types)
{
    const auto available = readableTypes();
    std::erase_if(types, [&](const std::string& t) {
        return std::find(available.begin(), available.end(), t) == available.end();
    });
    {
        std::lock_guard lock(m_mutex);
        m_types = std::move(types);
    }
    framesWantedChanged();
}

std::vector<std::string> CaptureMetadataOutput::metadataObjectTypes() const
{
    std::lock_guard lock(m_mutex);
    return m_types;
}

bool CaptureMetadataOutput::wantsFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_hasDelegate && !m_delegate.expired() && !m_types.empty();
}

std::vector<MetadataObject> CaptureMetadataOutput::scan(const std::uint8_t* bgra, int width, int height, int stride)
{
    std::vector<MetadataObject> found;
    if (!bgra || width <= 0 || height <= 0)
        return found;
    const std::uint8_t* grey = greyPicture(bgra, width, height, stride);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // The benchmark's zbar baseline repeats these settings.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    for (const auto& r : kReadable)
        zbar_image_scanner_set_config(scanner, r.symbol, ZBAR_CFG_ENABLE, 1);
    // A QR code's bytes as they are, not guessed into another character set: text that is not UTF-8
    // is then seen as such.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(image, grey, static_cast<unsigned long>(width) * static_cast<unsigned long>(height), nullptr);
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
            MetadataObject o;
            const auto read = std::find_if(std::begin(kReadable), std::end(kReadable),
                                           [&](const Readable& r) { return r.symbol == zbar_symbol_get_type(s); });
            if (read == std::end(kReadable))
                continue;
            o.type = read->type;
            std::string_view data(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
            if (TextEncoding::isValidUtf8(data))
                o.stringValue.assign(data);
            int minX = width, minY = height, maxX = 0, maxY = 0;
            for (unsigned i = 0, n = zbar_symbol_get_loc_size(s); i < n; ++i) {
                minX = std::min(minX, zbar_symbol_get_loc_x(s, i));
                maxX = std::max(maxX, zbar_symbol_get_loc_x(s, i));
                minY = std::min(minY, zbar_symbol_get_loc_y(s, i));
                maxY = std::max(maxY, zbar_symbol_get_loc_y(s, i));
            }
            if (maxX >= minX && maxY >= minY) {
                o.x = static_cast<double>(minX) / width;
                o.y = static_cast<double>(minY) / height;
                o.width = static_cast<double>(maxX - minX) / width;
                o.height = static_cast<double>(maxY - minY) / height;
            }
            found.push_back(std::move(o));
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    // zbar lists what it found in an order of its own making: top to bottom, then left to right, so
    // that a frame showing the same codes delivers them in the same order.
    std::stable_sort(found.begin(), found.end(), [](const MetadataObject& a, const MetadataObject& b) {
        return std::tie(a.y, a.x, a.type) < std::tie(b.y, b.x, b.type);
    });
    return found;
}

void CaptureMetadataOutput::captureFrame(const SampleBufferPtr& frame, const CaptureConnectionPtr& connection)
{
    std::weak_ptr<CaptureMetadataOutputObjectsDelegate> weak;
    std::shared_ptr<DispatchQueue> queue;
    std::vector<std::string> types;
    {
        std::lock_guard lock(m_mutex);
        weak = m_delegate;
        queue = m_queue;
        types = m_types;
    }
    auto objects = scan(frame->baseAddress(), frame->width(), frame->height(), frame->bytesPerRow());
    std::erase_if(objects, [&](const MetadataObject& o) {
        return std::find(types.begin(), types.end(), o.type) == types.end();
    });
    if (objects.empty())
        return;
    auto self = std::static_pointer_cast<CaptureMetadataOutput>(shared_from_this());
    auto deliver = [weak, self, objects, connection] {
        if (auto delegate = weak.lock())
            delegate->captureOutputDidOutputMetadataObjects(*self, objects, connection);
    };
    deliverToDelegate(queue, deliver);
}

} // namespace host::media
