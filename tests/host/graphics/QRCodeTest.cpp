/*
 * Tests QR code generation. Each text is rendered at every error-correction level and screen
 * scale, then read back by the test-support barcode decoder. The raw module grid is checked for
 * its size, its light margin and its top-left finder pattern. Sharp scaling must map every output
 * pixel to a single module, including for module counts that do not divide the target size. Oblong
 * and empty images must scale as expected. Empty or over-capacity input must fail with a reason.
 */
#include "host/graphics/ImageCodec.h"
#include "host/graphics/QRCode.h"
#include "tests/support/BarcodeDecode.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using host::ui::Image;
using host::ui::QRCode;
using Level = QRCode::ErrorCorrection;
using testsupport::Decoded;

// Names the level for trace messages. "?" covers any value outside the four cases.
const char* levelName(Level level)
{
    switch (level) {
    case Level::L:
        return "L";
    case Level::M:
        return "M";
    case Level::Q:
        return "Q";
    case Level::H:
        return "H";
    }
    return "?";
}

// Collects every red value of a gray image. A pure black-and-white code yields exactly {0, 255}.
std::set<int> distinctValues(const Image& gray)
{
    std::set<int> values;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            values.insert(gray.pixel(x, y).r);
    return values;
}

// A long URL with percent-encoded parts, used where a large symbol is needed and to show that
// level H needs more modules than level L.
const std::string kLongUrl =
    "https://inspect.example.com/report/detail?reportNo=R2026121400001&lang=zh-Hans&channel=station"
    "&sign=8f14e45fceea167a5a36dedd4bea2543c4ca4238a0b923820dcc509a6f75849b&ts=1765670400000"
    "&items=screen,battery,camera,microphone,speaker,wifi,bluetooth,nfc,face,touch,keys,sensors"
    "&operator=%E6%B5%8B%E8%AF%95%E5%91%98&returnUrl=https%3A%2F%2Finspect.example.com%2Fdone";

TEST(QRCodeTest, CodesDecodeBackAtEveryLevelAndScreenScale)
{
    // A short ASCII code, text with multibyte UTF-8 characters, the long URL, and multi-line JSON
    // with quotes.
    const std::vector<std::string> texts = {
        "R2026121400001",
        "质检报告 编号：二〇二六年十二月十四日 — 正常",
        kLongUrl,
        "{\n  \"productId\" : 7,\n  \"os\" : \"iOS\",\n  \"appVersion\" : \"3.2.1\"\n}",
    };
    for (const auto& text : texts) {
        for (Level level : {Level::L, Level::M, Level::Q, Level::H}) {
            for (double scale : {1.0, 2.0, 3.0}) {
                SCOPED_TRACE(testing::Message() << text.substr(0, 20) << " level " << levelName(level) << " scale "
                                                << scale);
                // 200 points at scale s give 200*s pixels per side and a point width of 200. The
                // image must decode to exactly one QR code carrying the same text.
                auto image = QRCode::image(text, level, 200, scale);
                ASSERT_TRUE(image.ok()) << image.error().reason;
                EXPECT_EQ(image->format(), Image::Format::Gray8);
                EXPECT_EQ(image->width(), static_cast<int>(200 * scale));
                EXPECT_EQ(image->height(), image->width());
                EXPECT_DOUBLE_EQ(image->pointWidth(), 200);
                EXPECT_EQ(distinctValues(*image), (std::set<int>{0, 255}));
                auto found = testsupport::decodeBarcodes(*image);
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0].type, Decoded::Type::QrCode);
                EXPECT_EQ(found[0].text, text);
            }
        }
    }
}

TEST(QRCodeTest, ModulesAreOnePixelEachWithALightMargin)
{
    for (int quiet : {0, 1, 4}) {
        SCOPED_TRACE(quiet);
        auto modules = QRCode::modules("R2026121400001", Level::M, quiet);
        ASSERT_TRUE(modules.ok());
        // 14 bytes at level M need version 1: 21 modules.
        EXPECT_EQ(modules->width(), 21 + 2 * quiet);
        EXPECT_EQ(modules->height(), modules->width());
        // Every one of the quiet outer rows and columns, on all four sides, must be light (255).
        for (int i = 0; i < modules->width(); ++i)
            for (int q = 0; q < quiet; ++q) {
                EXPECT_EQ(modules->pixel(i, q).r, 255);
                EXPECT_EQ(modules->pixel(q, i).r, 255);
                EXPECT_EQ(modules->pixel(i, modules->height() - 1 - q).r, 255);
                EXPECT_EQ(modules->pixel(modules->width() - 1 - q, i).r, 255);
            }
        // The top-left finder: a dark 7 x 7 ring round a light ring round a dark 3 x 3 centre.
        EXPECT_EQ(modules->pixel(quiet, quiet).r, 0);
        EXPECT_EQ(modules->pixel(quiet + 6, quiet + 6).r, 0);
        EXPECT_EQ(modules->pixel(quiet + 1, quiet + 1).r, 255);
        EXPECT_EQ(modules->pixel(quiet + 3, quiet + 3).r, 0);
        // (quiet+7, quiet+7) lies just outside the finder, in its light separator.
        EXPECT_EQ(modules->pixel(quiet + 7, quiet + 7).r, 255);
    }
    // Stronger correction needs a larger symbol for the same text.
    auto low = QRCode::modules(kLongUrl, Level::L);
    auto high = QRCode::modules(kLongUrl, Level::H);
    ASSERT_TRUE(low.ok() && high.ok());
    EXPECT_LT(low->width(), high->width());
}

TEST(QRCodeTest, SharpScalingFillsTheSizeAndKeepsModuleEdges)
{
    // Module counts that do not divide 200 still give a full 200-point square, each module a run of
    // whole pixels of one colour.
    for (int count : {21, 23, 27, 29, 57, 79, 179}) {
        for (double scale : {1.0, 2.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << count << " modules, scale " << scale);
            Image modules(count, count, Image::Format::Gray8);
            for (int y = 0; y < count; ++y)
                for (int x = 0; x < count; ++x)
                    modules.data()[y * modules.stride() + x] = ((x * 7 + y * 13) % 3 == 0) ? 0 : 255;
            Image scaled = host::ui::sharpScaledImage(modules, 200, scale);
            ASSERT_EQ(scaled.width(), static_cast<int>(200 * scale));
            ASSERT_EQ(scaled.height(), scaled.width());
            EXPECT_EQ(scaled.scale(), scale);
            // Module boundaries fall at multiples of width/count, not on whole pixels: 200 pixels
            // over 21 modules is about 9.52 each. (x + 0.5)/perModule picks the module under each
            // pixel centre, and every pixel must match that module.
            double perModule = static_cast<double>(scaled.width()) / count;
            int wrong = 0;
            for (int y = 0; y < scaled.height(); ++y)
                for (int x = 0; x < scaled.width(); ++x) {
                    int mx = static_cast<int>((x + 0.5) / perModule), my = static_cast<int>((y + 0.5) / perModule);
                    wrong += scaled.pixel(x, y).r != modules.pixel(mx, my).r;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(QRCodeTest, SharpScalingOfAnOblongImageFitsTheSmallerFactor)
{
    Image oblong(40, 20, Image::Format::Gray8);
    // The factors are 200/40 = 5 and 200/20 = 10. The smaller one, 5, turns 40 x 20 into 200 x
    // 100.
    Image scaled = host::ui::sharpScaledImage(oblong, 200);
    EXPECT_EQ(scaled.width(), 200);
    EXPECT_EQ(scaled.height(), 100);
    EXPECT_TRUE(host::ui::sharpScaledImage(Image(), 200).isNull());
}

TEST(QRCodeTest, RejectsWhatNoSymbolCanHold)
{
    // Empty text gives an error from both modules() and image().
    EXPECT_FALSE(QRCode::modules("", Level::M).ok());
    EXPECT_FALSE(QRCode::image("", Level::H, 200).ok());
    // Byte-mode capacity of the largest symbol: 2953 bytes at L, 1273 at H.
    EXPECT_TRUE(QRCode::modules(std::string(2953, 'a'), Level::L).ok());
    auto tooLong = QRCode::modules(std::string(2954, 'a'), Level::L);
    ASSERT_FALSE(tooLong.ok());
    // The error carries a non-empty reason.
    EXPECT_FALSE(tooLong.error().reason.empty());
    EXPECT_TRUE(QRCode::modules(std::string(1273, 'a'), Level::H).ok());
    EXPECT_FALSE(QRCode::modules(std::string(1274, 'a'), Level::H).ok());
}

TEST(QRCodeTest, CarriesBytesIncludingNul)
{
    // The explicit length keeps the embedded NUL, and the decoder must return all three bytes.
    std::string withNul("a\0b", 3);
    auto image = QRCode::image(withNul, Level::M, 200, 2);
    ASSERT_TRUE(image.ok());
    auto found = testsupport::decodeBarcodes(*image);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, withNul);
}

} // namespace
