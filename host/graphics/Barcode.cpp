#include "host/graphics/Barcode.h"

#include <zint.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace host::ui {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The symbol of `data` in zint's raster at one pixel per module (half the default scale), without quiet
// zones or human-readable text; `configure` sets what a symbology needs besides.
template <class Configure>
ErrorOr<SymbolPtr> rasterize(int symbology, int inputMode, std::string_view data, Configure configure)
{
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol)
        return Error{ZINT_ERROR_MEMORY, "barcode encoder unavailable"};
    symbol->symbology = symbology;
    symbol->input_mode = inputMode;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    symbol->scale = 0.5f;
    configure(*symbol);
    int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
        static_cast<int>(data.size()));
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer(symbol.get(), 0);
    if (rc >= ZINT_ERROR)
        return Error{rc, symbol->errtxt};
    if (symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0 || !symbol->bitmap)
        return Error{ZINT_ERROR_ENCODING_PROBLEM, "barcode encoder produced no modules"};
    return symbol;
}

// One entry per module of the symbol, true for a bar.
ErrorOr<std::vector<bool>> encodeBars(std::string_view utf8Text)
{
    if (utf8Text.empty())
        return Error{ZINT_ERROR_INVALID_DATA, "barcode of an empty text"};
    auto symbol = rasterize(BARCODE_CODE128, UNICODE_MODE, utf8Text, [](zint_symbol& s) { s.height = 1; });
    if (!symbol)
        return symbol.error();
    const zint_symbol& raster = **symbol;
    // The raster is RGB with dark bars on a light ground; its first row is the pattern.
    std::vector<bool> bars(raster.bitmap_width);
    for (int x = 0; x < raster.bitmap_width; ++x)
        bars[x] = raster.bitmap[x * 3] < 128;
    return bars;
}

Image drawBars(const std::vector<bool>& bars, int width, int height, int left, int moduleWidth)
{
    Image image(width, height, Image::Format::Gray8, 1.0);
    std::memset(image.data(), 255, image.byteCount());
    std::vector<std::uint8_t> row(image.stride(), 255);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i])
            std::fill_n(row.begin() + left + static_cast<int>(i) * moduleWidth, moduleWidth, 0);
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(image.data() + static_cast<std::size_t>(y) * image.stride(), row.data(), row.size());
    return image;
}

int zintSymbology(Barcode::Symbology symbology)
{
    switch (symbology) {
    case Barcode::Symbology::UPCE: return BARCODE_UPCE;
    case Barcode::Symbology::Code39: return BARCODE_CODE39;
    case Barcode::Symbology::EAN13: return BARCODE_EANX;
    case Barcode::Symbology::EAN8: return BARCODE_EANX;
    case Barcode::Symbology::Code93: return BARCODE_CODE93;
    case Barcode::Symbology::Interleaved2of5: return BARCODE_C25INTER;
    case Barcode::Symbology::ITF14: return BARCODE_ITF14;
    case Barcode::Symbology::PDF417: return BARCODE_PDF417;
    case Barcode::Symbology::Aztec: return BARCODE_AZTEC;
    case Barcode::Symbology::DataMatrix: return BARCODE_DATAMATRIX;
    }
    return BARCODE_CODE128;
}

bool isLinear(Barcode::Symbology symbology)
{
    return symbology != Barcode::Symbology::PDF417 && symbology != Barcode::Symbology::Aztec
        && symbology != Barcode::Symbology::DataMatrix;
}

} // namespace

ErrorOr<Image> Barcode::symbolModules(Symbology symbology, std::string_view data, int quietZone)
{
    if (data.empty())
        return Error{ZINT_ERROR_INVALID_DATA, "barcode of empty data"};
    auto encoded = rasterize(zintSymbology(symbology), DATA_MODE, data, [symbology](zint_symbol& s) {
        // zint boxes ITF-14 in bearer bars unless told to bind: bound with a width of 0 there are none,
        // and the row of bars does not start with the box's side against the start pattern (no reader
        // finds it).
        if (symbology == Symbology::ITF14)
            s.output_options |= BARCODE_BIND;
        s.border_width = 0;
        s.guard_descent = 0;
    });
    if (!encoded)
        return encoded.error();
    const zint_symbol* symbol = encoded->get();
    // A linear symbol's middle row holds its bars whatever zint draws above and below them.
    const bool linear = isLinear(symbology);
    const int firstRow = linear ? symbol->bitmap_height / 2 : 0;
    const int rows = linear ? 1 : symbol->bitmap_height;
    quietZone = std::max(quietZone, 0);
    const int vertical = linear ? 0 : quietZone;
    Image image(symbol->bitmap_width + 2 * quietZone, rows + 2 * vertical, Image::Format::Gray8, 1.0);
    std::memset(image.data(), 255, image.byteCount());
    for (int y = 0; y < rows; ++y) {
        const unsigned char* in = symbol->bitmap + static_cast<std::size_t>(firstRow + y) * symbol->bitmap_width * 3;
        std::uint8_t* out = image.data() + static_cast<std::size_t>(y + vertical) * image.stride() + quietZone;
        for (int x = 0; x < symbol->bitmap_width; ++x)
            out[x] = in[x * 3] < 128 ? 0 : 255;
    }
    return image;
}

ErrorOr<Image> Barcode::code128Modules(std::string_view utf8Text, int height, int quietZone)
{
    auto bars = encodeBars(utf8Text);
    if (!bars)
        return bars.error();
    quietZone = std::max(quietZone, 0);
    int width = static_cast<int>(bars->size()) + 2 * quietZone;
    return drawBars(*bars, width, std::max(height, 1), quietZone, 1);
}

ErrorOr<Image> Barcode::code128Image(std::string_view utf8Text, int requestedWidth, int requestedHeight)
{
    auto bars = encodeBars(utf8Text);
    if (!bars)
        return bars.error();
    const int modules = static_cast<int>(bars->size());
    const int fullWidth = modules + 2 * kQuietZone;
    const int width = std::max(requestedWidth, fullWidth);
    const int moduleWidth = width / fullWidth;
    const int left = (width - modules * moduleWidth) / 2;
    return drawBars(*bars, width, std::max(requestedHeight, 1), left, moduleWidth);
}

} // namespace host::ui
