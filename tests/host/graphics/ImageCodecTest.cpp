/*
 * Tests image encoding and decoding: PNG and JPEG round trips, refusal of undecodable or oversized
 * data, scaling, rotation, the size and quality steps that fit a JPEG into a byte budget, and
 * lookup of named images in a resource bundle. Helpers write premultiplied ARGB or gray bytes
 * straight into an Image buffer, build either a smooth gradient or a seeded noisy texture, and
 * measure the largest per-channel difference between two images. The named-image tests build a
 * temporary bundle of files and open a fresh environment over it. Within one environment a name
 * returns the same shared image, and a new environment loads it again.
 */
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"
#include "host/graphics/ImageCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using host::ui::Image;
using host::ui::ImageBytes;
using host::ui::Size;
using host::ui::Interpolation;

// Puts alpha in the top byte and each colour channel, scaled by alpha with rounding, below it,
// then copies the 32-bit word to offset y*stride + x*4. Example: a=128 and r=200 give
// (200*128+127)/255 = 100.
void setArgb(Image& image, int x, int y, std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Premultiplied, as cairo stores it.
    auto pm = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
    std::uint32_t v = (std::uint32_t(a) << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
    std::memcpy(image.data() + static_cast<std::size_t>(y) * image.stride() + x * 4, &v, 4);
}

// Gray8 has one byte per pixel, so the offset is y*stride + x.
void setGray(Image& image, int x, int y, std::uint8_t v)
{
    image.data()[static_cast<std::size_t>(y) * image.stride() + x] = v;
}

// A smooth colour field: what JPEG is meant for, so a round trip stays close.
Image gradient(int w, int h, double scale = 1.0)
{
    Image image(w, h, Image::Format::ARGB32, scale);
    // Red rises with x and green with y, from 0 to 255. max(1, ...) stops a one-pixel side from
    // dividing by zero. Blue is (x+y) mod 256.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setArgb(image, x, y, 255, static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
                static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)), static_cast<std::uint8_t>((x + y) % 256));
    return image;
}

// Fine detail that JPEG cannot squeeze much: a stand-in for a busy photo.
Image texture(int w, int h, double scale = 1.0)
{
    Image image(w, h, Image::Format::ARGB32, scale);
    // A fixed seed gives the same texture on every run, so byte sizes compared within a test are
    // reproducible.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> noise(0, 90);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blocks 7 wide and 5 tall alternate between base 0 and base 120. Noise of up to 90
            // keeps the largest value at 210, within a byte.
            int base = ((x / 7 + y / 5) % 2) * 120;
            setArgb(image, x, y, 255, static_cast<std::uint8_t>(base + noise(rng)),
                static_cast<std::uint8_t>(80 + noise(rng)), static_cast<std::uint8_t>(base / 2 + noise(rng)));
        }
    return image;
}

// Walks only the size of a, so b must be at least as large. Returns the largest absolute
// difference over r, g, b and a.
int maxChannelDifference(const Image& a, const Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            auto p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
        }
    return worst;
}

TEST(ImageCodecTest, PngRoundTripKeepsEveryPixelAndAlpha)
{
    // A 5 x 3 image at scale 2 holding opaque primaries, white, one fully transparent pixel and
    // one pixel at alpha 128.
    Image image(5, 3, Image::Format::ARGB32, 2.0);
    setArgb(image, 0, 0, 255, 255, 0, 0);
    setArgb(image, 1, 0, 255, 0, 255, 0);
    setArgb(image, 2, 0, 255, 0, 0, 255);
    setArgb(image, 3, 0, 255, 255, 255, 255);
    setArgb(image, 4, 0, 0, 0, 0, 0);
    setArgb(image, 0, 1, 128, 200, 100, 50);
    setArgb(image, 1, 2, 255, 17, 34, 51);

    ImageBytes png = host::ui::pngData(image);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(host::ui::imageDataFormat(png), host::ui::ImageDataFormat::Png);
    // The scale comes from the second argument, not from the PNG bytes.
    auto decoded = host::ui::imageFromData(png, 2.0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 5);
    EXPECT_EQ(decoded->height(), 3);
    EXPECT_EQ(decoded->scale(), 2.0);
    EXPECT_EQ(decoded->format(), Image::Format::ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            auto want = image.pixel(x, y), got = decoded->pixel(x, y);
            EXPECT_EQ(got.a, want.a);
            // Translucent pixels pass through unpremultiplication and back.
            int tolerance = want.a == 255 ? 0 : 2;
            EXPECT_NEAR(got.r, want.r, tolerance);
            EXPECT_NEAR(got.g, want.g, tolerance);
            EXPECT_NEAR(got.b, want.b, tolerance);
        }
}

TEST(ImageCodecTest, GrayPngDecodesToTheSameGreys)
{
    // Row 0 runs 0 to 240 in steps of 40 and row 1 runs down from 255 in steps of 3. Every value
    // must survive PNG exactly.
    Image gray(7, 2, Image::Format::Gray8);
    for (int x = 0; x < 7; ++x) {
        setGray(gray, x, 0, static_cast<std::uint8_t>(x * 40));
        setGray(gray, x, 1, static_cast<std::uint8_t>(255 - x * 3));
    }
    auto decoded = host::ui::imageFromData(host::ui::pngData(gray));
    ASSERT_TRUE(decoded);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(decoded->pixel(x, y), gray.pixel(x, y)) << x << "," << y;
}

TEST(ImageCodecTest, WritePngWritesADecodableFileAndReportsFailure)
{
    host::ScopedAppEnvironment env;
    auto path = env.container().tmp() / "shot.png";
    Image image = gradient(20, 10);
    // The written file decodes to exactly the gradient, so writing to a file loses nothing.
    ASSERT_TRUE(host::ui::writePng(image, path).ok());
    auto loaded = host::ui::imageFromFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(maxChannelDifference(*loaded, image), 0);

    // A parent directory that does not exist makes the write fail.
    auto missingDir = host::ui::writePng(image, env.container().tmp() / "no" / "such" / "dir.png");
    EXPECT_FALSE(missingDir.ok());
    // A default-constructed empty Image is refused and leaves no file behind.
    EXPECT_FALSE(host::ui::writePng(Image(), env.container().tmp() / "empty.png").ok());
    EXPECT_FALSE(host::FileManager::fileExists(env.container().tmp() / "empty.png"));
}

TEST(ImageCodecTest, JpegRoundTripStaysCloseAndIsOpaque)
{
    // Scale 3 is passed again on decode, so the decoded point width is 64/3.
    Image image = gradient(64, 48, 3.0);
    ImageBytes jpeg = host::ui::jpegData(image, 0.9);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(host::ui::imageDataFormat(jpeg), host::ui::ImageDataFormat::Jpeg);
    auto decoded = host::ui::imageFromData(jpeg, 3.0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 64);
    EXPECT_EQ(decoded->height(), 48);
    EXPECT_DOUBLE_EQ(decoded->pointWidth(), 64 / 3.0);
    // At quality 0.9 the smooth gradient stays within 16 per channel. JPEG carries no alpha, so
    // every sampled pixel comes back opaque.
    EXPECT_LE(maxChannelDifference(*decoded, image), 16);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5)
            EXPECT_EQ(decoded->pixel(x, y).a, 255);
}

TEST(ImageCodecTest, AJpegClaimingAHugeSizeIsRefused)
{
    ImageBytes jpeg = host::ui::jpegData(gradient(16, 16, 1.0), 0.9);
    // The frame header (SOF0: FF C0, length, precision, height, width) claims 65535 x 65535.
    bool patched = false;
    // Finds the first FF C0 marker. Offsets 5 to 8 after it hold the two-byte height and width,
    // which are set to FFFF. The bound i + 8 < size keeps every write inside the buffer.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            for (std::size_t k = 5; k <= 8; ++k)
                jpeg[i + k] = 0xFF;
            patched = true;
            break;
        }
    ASSERT_TRUE(patched);
    // The decoder returns null for the claimed dimensions instead of an image.
    EXPECT_EQ(host::ui::imageFromData(jpeg), nullptr);
}

TEST(ImageCodecTest, GrayJpegRoundTrip)
{
    Image gray(32, 32, Image::Format::Gray8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            setGray(gray, x, y, static_cast<std::uint8_t>(x * 8));
    // At quality 1.0, a horizontal gray ramp in steps of 8 stays within 4 of the source.
    auto decoded = host::ui::imageFromData(host::ui::jpegData(gray, 1.0));
    ASSERT_TRUE(decoded);
    EXPECT_LE(maxChannelDifference(*decoded, gray), 4);
}

TEST(ImageCodecTest, JpegQualityMapsOntoTheEncoderAndShrinksTheData)
{
    const struct {
        double quality;
        int level;
    } cases[] = {{1.0, 100}, {0.8, 80}, {0.75, 75}, {0.1, 10}, {0.0, 1}, {-0.5, 1}, {7.0, 100}, {NAN, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(host::ui::jpegQualityLevel(c.quality), c.level);
    }
    Image image = texture(200, 200);
    std::size_t previous = SIZE_MAX;
    // Starting from SIZE_MAX, each lower quality must produce strictly fewer bytes for the noisy
    // texture than the quality before it.
    for (double q : {1.0, 0.8, 0.5, 0.2, 0.0}) {
        SCOPED_TRACE(q);
        std::size_t size = host::ui::jpegData(image, q).size();
        EXPECT_LT(size, previous);
        previous = size;
    }
}

TEST(ImageCodecTest, UndecodableDataGivesNoImage)
{
    Image image = gradient(30, 30);
    ImageBytes png = host::ui::pngData(image);
    ImageBytes jpeg = host::ui::jpegData(image, 0.8);
    // Every input here is too short or is not an image at all, including the bare 8-byte PNG
    // signature and the first 20 bytes of a valid JPEG.
    const std::vector<std::pair<const char*, ImageBytes>> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"png signature only", ImageBytes(png.begin(), png.begin() + 8)},
        {"truncated png", ImageBytes(png.begin(), png.begin() + png.size() / 2)},
        {"jpeg marker only", {0xff, 0xd8, 0xff}},
        {"jpeg header cut", ImageBytes(jpeg.begin(), jpeg.begin() + 20)},
    };
    for (const auto& [label, data] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(host::ui::imageFromData(data), nullptr);
    }
}

TEST(ImageCodecTest, NearestScalingCopiesPixelsSmoothScalingBlends)
{
    // A 2 x 2 checkerboard of opaque black and white.
    Image checker(2, 2, Image::Format::ARGB32);
    setArgb(checker, 0, 0, 255, 0, 0, 0);
    setArgb(checker, 1, 0, 255, 255, 255, 255);
    setArgb(checker, 0, 1, 255, 255, 255, 255);
    setArgb(checker, 1, 1, 255, 0, 0, 0);

    // Nearest-neighbour scaling at factor 3 turns each source pixel into a 3 x 3 block, so output
    // pixel (x, y) equals source pixel (x/3, y/3). The requested scale of 3.0 is stored on the
    // result.
    Image sharp = host::ui::scaledImage(checker, 6, 6, Interpolation::None, 3.0);
    EXPECT_EQ(sharp.width(), 6);
    EXPECT_EQ(sharp.scale(), 3.0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(sharp.pixel(x, y), checker.pixel(x / 3, y / 3)) << x << "," << y;

    // Smooth scaling must mix black and white somewhere, shown by a red value strictly between 10
    // and 245, while keeping alpha at 255 everywhere.
    Image smooth = host::ui::scaledImage(checker, 6, 6, Interpolation::Smooth);
    bool blended = false;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            auto p = smooth.pixel(x, y);
            EXPECT_EQ(p.a, 255) << "edges must not fade";
            blended |= p.r > 10 && p.r < 245;
        }
    EXPECT_TRUE(blended);
}

TEST(ImageCodecTest, RotationTurnsCounterClockwise)
{
    Image image(3, 2, Image::Format::Gray8);
    // v is raised before each write, so the values run 20 to 70, row by row.
    std::uint8_t v = 10;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            setGray(image, x, y, v += 10);
    // 20 30 40      40 70
    // 50 60 70  ->  30 60
    //               20 50
    Image turned = host::ui::rotatedCounterClockwise(image);
    ASSERT_EQ(turned.width(), 2);
    ASSERT_EQ(turned.height(), 3);
    const int expected[3][2] = {{40, 70}, {30, 60}, {20, 50}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(turned.pixel(x, y).r, expected[y][x]) << x << "," << y;
}

TEST(ImageCodecTest, CompressionSize)
{
    const struct {
        Size in, out;
    } cases[] = {
        {{3000, 4000}, {960, 1280}},
        {{4000, 3000}, {1280, 960}},
        {{1279, 1279}, {1279, 1279}},
        {{390, 844}, {390, 844}},
        {{1280, 1000}, {1280, 1000}},
        {{2000, 1000}, {1280, 640}},     // exactly twice: still scaled by the longer side
        {{4000, 1000}, {4000, 1000}},    // long and narrow, short side below 1280
        {{1000, 6000}, {1000, 6000}},
        {{6000, 1500}, {3200, 800}},
        {{1500, 6000}, {800, 3200}},
        {{2560, 5120}, {640, 1280}},
    };
    // The table follows one rule. If both sides are at most 1280, nothing changes. At an aspect
    // ratio of 2 or less, the longer side becomes 1280 (3000 x 4000 gives 960 x 1280). Above 2, a
    // short side of at most 1280 keeps the size (4000 x 1000), and a longer short side is cut to
    // 800 (6000 x 1500 gives 3200 x 800).
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.width << "x" << c.in.height);
        auto out = host::ui::jpegCompressionSize(c.in);
        EXPECT_DOUBLE_EQ(out.width, c.out.width);
        EXPECT_DOUBLE_EQ(out.height, c.out.height);
    }
    // Fractions are kept here and cut by the resize.
    auto odd = host::ui::jpegCompressionSize({1000, 1500});
    EXPECT_NEAR(odd.width, 853.333, 0.001);
    // The result is 853 wide with scale 1, even though the 10 x 15 source is enlarged.
    Image resized = host::ui::resizedImage(gradient(10, 15), odd);
    EXPECT_EQ(resized.width(), 853);
    EXPECT_EQ(resized.height(), 1280);
    EXPECT_EQ(resized.scale(), 1.0);
}

class CompressionTest : public testing::Test {
protected:
    // 1500 x 2000 points: resized to 960 x 1280 before the quality steps.
    Image photo = texture(1500, 2000);
    // This repeats the first resize that compressedJpegData performs on the photo, so its JPEG
    // bytes at a given quality are the exact expected output.
    Image resized = host::ui::resizedImage(photo, {960, 1280});
};

TEST_F(CompressionTest, FitsAtFullQualityWithoutResizing)
{
    ImageBytes full = host::ui::jpegData(photo, 1.0);
    // A budget equal to the full-quality size, in KB, is met at quality 1.0 on the unresized
    // photo, so exactly those bytes come back.
    ImageBytes out = host::ui::compressedJpegData(photo, full.size() / 1024.0);
    EXPECT_EQ(out, full);
}

TEST_F(CompressionTest, StepsTheQualityDownOnTheResizedImage)
{
    // A budget between two quality steps must be met by the first step that fits, never a later one.
    for (int tenths : {8, 5, 1}) {
        SCOPED_TRACE(tenths);
        ImageBytes wanted = host::ui::jpegData(resized, tenths / 10.0);
        ImageBytes better = host::ui::jpegData(resized, (tenths + 1) / 10.0);
        ASSERT_LT(wanted.size(), better.size());
        // The target lies halfway between the sizes at tenths and tenths+1. That makes tenths+1
        // too large and tenths the first quality that fits, and the result must be byte-identical
        // to that encoding at 960 x 1280.
        double target = (wanted.size() + (better.size() - wanted.size()) / 2) / 1024.0;
        ImageBytes out = host::ui::compressedJpegData(photo, target);
        EXPECT_EQ(out, wanted);
        auto decoded = host::ui::imageFromData(out);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width(), 960);
        EXPECT_EQ(decoded->height(), 1280);
    }
}

TEST_F(CompressionTest, BelowTheLowestQualityItShrinksUntilTheBudgetHolds)
{
    ImageBytes lowest = host::ui::jpegData(resized, 0.0);
    // A third of the lowest-quality size cannot be reached through quality alone, so the image
    // must shrink further while keeping its 3:4 shape within 0.01.
    double target = lowest.size() / 1024.0 / 3;
    ImageBytes out = host::ui::compressedJpegData(photo, target);
    EXPECT_LE(out.size() / 1024.0, target);
    auto decoded = host::ui::imageFromData(out);
    ASSERT_TRUE(decoded);
    EXPECT_LT(decoded->width(), 960);
    EXPECT_NEAR(static_cast<double>(decoded->height()) / decoded->width(), 1280.0 / 960, 0.01);
}

TEST(ImageCodecTest, ScreenshotIsCompressedAtItsPointSize)
{
    // A scale-3 screen of 390 x 844 points that does not fit a 100 KB budget at full resolution.
    Image screen = texture(1170, 2532, 3.0);
    ASSERT_GT(host::ui::jpegData(screen, 1.0).size(), 100 * 1024u);
    // The budget is in KB, so 100 means 102400 bytes. The 1170 x 2532 scale-3 image comes out 390
    // x 844 pixels, its point size.
    ImageBytes out = host::ui::compressedJpegData(screen, 100);
    EXPECT_LE(out.size(), 100 * 1024u);
    auto decoded = host::ui::imageFromData(out);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 390);
    EXPECT_EQ(decoded->height(), 844);
}

class NamedImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Files go under tmp/bundle/images, and environment() uses the bundle directory above them
        // as its resources directory.
        images = holder.container().tmp() / "bundle" / "images";
        std::filesystem::create_directories(images);
    }

    void put(const std::string& file, const Image& image)
    {
        // Names ending in .jpg are stored as JPEG at quality 0.9 and all others as PNG, written
        // atomically.
        ImageBytes data = file.ends_with(".jpg") ? host::ui::jpegData(image, 0.9) : host::ui::pngData(image);
        ASSERT_TRUE(host::FileManager::writeAtomically(images / file,
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
    }

    // Each call opens a new environment over the same bundle, separate from holder.
    std::unique_ptr<host::ScopedAppEnvironment> environment()
    {
        host::ScopedAppEnvironment::Options options;
        options.resourcesDir = images.parent_path();
        return std::make_unique<host::ScopedAppEnvironment>(options);
    }

    host::ScopedAppEnvironment holder; // owns the temporary bundle
    std::filesystem::path images;
};

TEST_F(NamedImageTest, PrefersTheDoubleScaleFileAndKeepsItPerEnvironment)
{
    // Both triangle files exist, and the @2x one wins: 40 pixels at scale 2, which is 20 points
    // wide. The .jpg is found by its bare name and loads at scale 1.
    put("triangle@2x.png", gradient(40, 40));
    put("triangle.png", gradient(20, 20));
    put("round.jpg", gradient(16, 8));

    std::shared_ptr<const Image> first;
    {
        auto env = environment();
        first = host::ui::imageNamed("triangle");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->width(), 40);
        EXPECT_EQ(first->scale(), 2.0);
        EXPECT_DOUBLE_EQ(first->pointWidth(), 20);
        EXPECT_EQ(first->name(), "triangle");
        // A second lookup in the same environment returns the very same shared image.
        EXPECT_EQ(host::ui::imageNamed("triangle"), first);

        auto round = host::ui::imageNamed("round");
        ASSERT_TRUE(round);
        EXPECT_EQ(round->width(), 16);
        EXPECT_EQ(round->scale(), 1.0);

        EXPECT_EQ(host::ui::imageNamed("square"), nullptr);
        EXPECT_EQ(host::ui::imageNamed(""), nullptr);
        // A resource that appears later is found: misses are not remembered.
        put("square.png", gradient(4, 4));
        EXPECT_NE(host::ui::imageNamed("square"), nullptr);
    }
    // The first environment has ended, so a fresh one loads triangle again. The pointer differs
    // even though first still holds the old image.
    auto env = environment();
    auto again = host::ui::imageNamed("triangle");
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
}

TEST(ImageCodecTest, MissingNamedImageInTheRealBundle)
{
    host::ScopedAppEnvironment env;
    // In the default environment, both an unknown name and an empty name give null.
    EXPECT_EQ(host::ui::imageNamed("no-such-image-here"), nullptr);
    EXPECT_EQ(host::ui::imageNamed(""), nullptr);
}

} // namespace
