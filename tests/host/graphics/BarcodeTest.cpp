/*
 * Tests Code 128 rendering. code128Modules gives a gray image with one pixel per module, and
 * code128Image widens it to at least the requested width, with whole pixels per module, quiet
 * zones on both sides and the bars centred. Each image is decoded back by the support decoder,
 * both as drawn and turned, at screen scales 2 and 3. Texts that Code 128 cannot carry are errors
 * in both functions.
 */
#include "host/graphics/Barcode.h"
#include "host/graphics/ImageCodec.h"
#include "tests/support/BarcodeDecode.h"

#include <gtest/gtest.h>

namespace {

using host::ui::Barcode;
using host::ui::Image;
using testsupport::Decoded;

// Reads one row as '1' for black (red channel 0) and '0' for anything else.
std::string barPattern(const Image& image, int row = 0)
{
    std::string pattern;
    for (int x = 0; x < image.width(); ++x)
        pattern += image.pixel(x, row).r == 0 ? '1' : '0';
    return pattern;
}

TEST(BarcodeTest, ReportNumbersDecodeBackInBothOrientations)
{
    const struct {
        const char* text;
        int width, height; // requested pixels, as the report screen asks for them
    } cases[] = {
        {"R2026121400001", 240, 112},
        {"R2026121400001", 403, 112},
        {"20261214000019", 436, 131},
        {"R2026-12/14 ab", 665, 268},
        {"x", 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.width << "x" << c.height);
        auto image = Barcode::code128Image(c.text, c.width, c.height);
        ASSERT_TRUE(image.ok()) << image.error().reason;
        EXPECT_EQ(image->format(), Image::Format::Gray8);
        // The width may exceed the request when the code does not fit in it, while the height is
        // exactly what was asked for.
        EXPECT_GE(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        // Shown as the screen shows it: at scale 1, so each pixel covers screenScale device pixels (a
        // code of a single row or column is drawn a few pixels thick, as a view would stretch it).
        for (const Image& shown : {*image, host::ui::rotatedCounterClockwise(*image)}) {
            for (int screenScale : {2, 3}) {
                SCOPED_TRACE(testing::Message() << (shown.width() == image->width() ? "as drawn" : "turned")
                                                << " on a scale " << screenScale << " screen");
                // Each side is made at least 8 pixels before scaling with no interpolation, so
                // one-pixel bars stay sharp and even the 10×1 case can be decoded.
                Image onScreen = host::ui::scaledImage(shown, std::max(shown.width(), 8) * screenScale,
                    std::max(shown.height(), 8) * screenScale, host::ui::Interpolation::None, screenScale);
                auto found = testsupport::decodeBarcodes(onScreen);
                // Exactly one code must be found, with the original text.
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0].type, Decoded::Type::Code128);
                EXPECT_EQ(found[0].text, c.text);
            }
        }
    }
}

TEST(BarcodeTest, FitsWholePixelsPerModuleCentredWithQuietZones)
{
    auto modules = Barcode::code128Modules("R2026121400001", 1);
    ASSERT_TRUE(modules.ok());
    const int count = modules->width();
    for (int requested : {0, 100, 240, 403, 456, 665}) {
        SCOPED_TRACE(requested);
        auto image = Barcode::code128Image("R2026121400001", requested, 50);
        ASSERT_TRUE(image.ok());
        // Traced: with a request of 0 the width is full, and perModule is 1; a larger request
        // gives floor(width / full) pixels per module.
        const int full = count + 2 * Barcode::kQuietZone;
        EXPECT_EQ(image->width(), std::max(requested, full));
        const int perModule = image->width() / full;
        std::string row = barPattern(*image, 49);
        EXPECT_EQ(barPattern(*image, 0), row) << "every row carries the same bars";
        const int left = static_cast<int>(row.find('1'));
        const int right = image->width() - 1 - static_cast<int>(row.rfind('1'));
        EXPECT_GE(left, Barcode::kQuietZone * perModule);
        EXPECT_GE(right, Barcode::kQuietZone * perModule);
        // Centred: the left and right margins differ by at most one pixel.
        EXPECT_LE(std::abs(left - right), 1);
        // Each module widened by the same whole number of pixels.
        std::string expected;
        for (char bit : barPattern(*modules))
            expected += std::string(perModule, bit);
        // After the left margin, each module bit is repeated perModule times.
        EXPECT_EQ(row.substr(left, expected.size()), expected);
    }
}

TEST(BarcodeTest, ModulesStartAndStopAsCode128DoesAndStayBlackAndWhite)
{
    // The test treats the three outer columns on each side as white and the rest as bars.
    auto modules = Barcode::code128Modules("R2026121400001", 30, 3);
    ASSERT_TRUE(modules.ok());
    EXPECT_EQ(modules->height(), 30);
    std::string row = barPattern(*modules, 17);
    ASSERT_GT(row.size(), 30u);
    EXPECT_EQ(row.substr(0, 3), "000");
    EXPECT_EQ(row.substr(row.size() - 3), "000");
    std::string bars = row.substr(3, row.size() - 6);
    // Eleven modules per symbol character, thirteen for the stop; starts with a start character
    // (all begin 11010) and ends with the stop pattern.
    EXPECT_EQ(bars.size() % 11, 2u);
    EXPECT_EQ(bars.substr(0, 5), "11010");
    EXPECT_EQ(bars.substr(bars.size() - 13), "1100011101011");
    for (int y = 0; y < modules->height(); ++y)
        for (int x = 0; x < modules->width(); ++x) {
            int v = modules->pixel(x, y).r;
            // Every pixel is pure black or pure white, with no gray.
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
        }
}

TEST(BarcodeTest, TextsCode128CannotCarryAreErrors)
{
    // Empty text, Chinese characters and invalid UTF-8 each fail in both functions, with a
    // non-empty reason.
    for (const char* text : {"", "报告R2026", "\xff\xfe broken utf-8"}) {
        SCOPED_TRACE(text);
        auto image = Barcode::code128Image(text, 240, 112);
        ASSERT_FALSE(image.ok());
        EXPECT_FALSE(image.error().reason.empty());
        EXPECT_FALSE(Barcode::code128Modules(text, 10).ok());
    }
}

} // namespace
