// The base library's appearance table and its operations on colours, images, cells, nibs and texts.
#include "app/baselib/KelvoCollectionSectionHeaderView.h"
#include "app/baselib/KelvoColorCategory.h"
#include "app/baselib/KelvoCountDownSignal.h"
#include "app/baselib/KelvoImageCategory.h"
#include "app/baselib/KelvoReuseCategory.h"
#include "app/baselib/KelvoStringImageCategory.h"
#include "app/baselib/KelvoUIManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/CollectionView.h"
#include "host/ui/Nib.h"
#include "host/ui/Screen.h"
#include "host/ui/TableView.h"
#include "host/ui/TableViewHeaderFooterView.h"
#include "tests/support/BarcodeDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using host::ui::Color;

namespace {

class KelvoAppearanceTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
};

TEST_F(KelvoAppearanceTest, ColorTableDefaultsAndChanges)
{
    // expected is nullopt where the table holds no colour for the key.
    struct Case {
        KelvoColorKey key;
        std::optional<Color> expected;
    };
    // Keys 26, 29 and 1000 have no default colour.
    const Case defaults[] = {
        {0, Color::fromRgb(0x2FBE58)},  {1, Color::fromRgb(0xFE9B00)},  {2, Color::white()},
        {5, Color::fromRgb(0xF0F0F0)},  {12, Color::fromRgb(0x999999)}, {14, Color::fromRgb(0xBABED1)},
        {15, Color::fromRgb(0x62D7AB)}, {16, Color::fromRgb(0x99DFFF)}, {19, Color::fromRgb(0x2FBE58)},
        {20, Color::white()},           {21, Color::clear()},           {25, Color::fromRgb(0xF56B5C)},
        {26, std::nullopt},             {27, Color::fromRgb(0xEEFAFF)}, {28, Color::fromRgb(0xFCD4D0)},
        {29, std::nullopt},             {1000, std::nullopt},
    };
    for (const auto& c : defaults) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        EXPECT_EQ(KelvoUIManager::colorFor(c.key), c.expected);
    }
    // The default table holds 28 entries.
    EXPECT_EQ(KelvoUIManager::shareManager().colorDic().size(), 28u);

    // Key 26 takes a colour, key 29 is refused, and a nullopt colour leaves key 0 as it was.
    KelvoUIManager::setColor(Color::red(), 26);
    KelvoUIManager::setColor(Color::red(), 29);
    KelvoUIManager::setColor(std::nullopt, 0);
    EXPECT_EQ(KelvoUIManager::colorFor(26), Color::red()) << "26 may be set";
    EXPECT_EQ(KelvoUIManager::colorFor(29), std::nullopt) << "keys above 28 are refused";
    EXPECT_EQ(KelvoUIManager::colorFor(0), Color::fromRgb(0x2FBE58)) << "no colour changes nothing";

    // Restoring the defaults also removes the colour set for key 26.
    KelvoUIManager::shareManager().configDefaultColor();
    EXPECT_EQ(KelvoUIManager::colorFor(26), std::nullopt) << "the defaults drop every change";
}

TEST_F(KelvoAppearanceTest, ApplyColorsTakesOnlyNumberToColourEntries)
{
    const Color blue = Color::fromRgb(0x0000FF);
    // A list of key and value pairs of mixed types; only an integer key paired with a Color value
    // is applied.
    KelvoColorConfig config;
    config.emplace_back(3, blue);
    // A string key is skipped, so key 4 keeps its default, 0x363636.
    config.emplace_back(std::string("4"), blue);
    // A text value is not parsed here, so key 5 keeps its default, 0xF0F0F0.
    config.emplace_back(5u, std::string("#0000FF"));
    KelvoUIManager::applyColors(config);
    EXPECT_EQ(KelvoUIManager::colorFor(3), blue);
    EXPECT_EQ(KelvoUIManager::colorFor(4), Color::fromRgb(0x363636));
    EXPECT_EQ(KelvoUIManager::colorFor(5), Color::fromRgb(0xF0F0F0));
    // An empty config changes nothing.
    KelvoUIManager::applyColors({});
    EXPECT_EQ(KelvoUIManager::colorFor(3), blue);
}

TEST_F(KelvoAppearanceTest, ColourFromTextAndNumber)
{
    struct Case {
        const char* text;
        Color expected;
    };
    // Surrounding whitespace is trimmed and a # or 0x prefix, in either case, is dropped. Six hex
    // digits are then needed; any other length gives white.
    const Case cases[] = {
        {"  #fe9b00 \n", Color::fromRgb(0xFE9B00)},
        {"0Xfe9b00", Color::fromRgb(0xFE9B00)},
        {"0xFE9B00", Color::fromRgb(0xFE9B00)},
        {"#fe9", Color::white()},        // too short
        {"#fe9b0011", Color::white()},   // eight digits
        {"abcde", Color::white()},       // five letters
        {"12G456", Color::fromRgb(0x12)}, // the scanner stops at the third character
        {"", Color::white()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KelvoColorCategory::colorWithString(c.text), c.expected);
    }
    EXPECT_EQ(KelvoColorCategory::colorWithHex(0xAB2FBE58ULL), Color::fromRgb(0x2FBE58)) << "bits above 23 ignored";
    // The second argument is the alpha.
    EXPECT_EQ(KelvoColorCategory::colorWithHex(0x597DFF, 0.5), Color::fromRgb(0x597DFF, 0.5));
    // Each random channel lies in [0, 1) with full opacity.
    Color random = KelvoColorCategory::randomColor();
    EXPECT_EQ(random.a, 1.0);
    EXPECT_TRUE(random.r >= 0 && random.r < 1 && random.g >= 0 && random.g < 1 && random.b >= 0 && random.b < 1);
}

TEST_F(KelvoAppearanceTest, CompressionQualities)
{
    // The pixels do not matter: the fake encoder below ignores the image.
    host::ui::Image image(10, 10);
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes; // bytes per encoding, in the order asked
        double limitKB;
        // How many times the encoder is expected to run.
        std::size_t encodings;
    };
    // The limit is 1 KB, 1024 bytes. The first case fits at once. The second shrinks each time but
    // never reaches 1024 and stops after nine encodings. The third stops when 3072 repeats, and
    // the fourth when 1000 fits.
    const Case cases[] = {
        {"within the limit at once", {1024}, 1, 1},
        {"every step shrinks, never enough", {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2600, 2500}, 1, 9},
        {"a step that does not shrink stops", {4096, 3072, 3072}, 1, 3},
        {"stops once within", {4096, 3072, 1000}, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> qualities;
        // A fake encoder: records each quality asked for and returns a buffer of the next listed
        // size.
        auto encoder = [&](const host::ui::Image&, double q) {
            qualities.push_back(q);
            // Clamped, so calls beyond the list reuse its last size.
            std::size_t i = std::min(qualities.size() - 1, c.sizes.size() - 1);
            return host::ui::ImageBytes(c.sizes[i], 0);
        };
        auto data = KelvoImageCategory::imageCompressToMaxDataSizeKBytes(&image, c.limitKB, encoder);
        ASSERT_TRUE(data);
        ASSERT_EQ(qualities.size(), c.encodings);
        EXPECT_EQ(data->size(), c.sizes[c.encodings - 1]) << "the last encoding is the answer";
        EXPECT_EQ(qualities[0], 1.0);
        // Nine encodings: 1.0, then 0.8 down to 0.2 in tenths, then one near 0.1.
        if (c.encodings == 9) {
            const double expected[] = {0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2};
            for (std::size_t i = 0; i < 7; ++i)
                EXPECT_NEAR(qualities[i + 1], expected[i], 1e-6);
            EXPECT_LT(qualities[8], 0.1) << "single precision: the last one is just under 0.1";
            EXPECT_GT(qualities[8], 0.0999);
        }
    }
    // A null image gives no data.
    EXPECT_FALSE(KelvoImageCategory::imageCompressToMaxDataSizeKBytes(nullptr, 10));
    // The real codec: a real image comes back as JPEG.
    auto solid = KelvoImageCategory::imageWithColor(Color::red(), {40, 40});
    auto jpeg = KelvoImageCategory::imageCompressToMaxDataSizeKBytes(solid.get(), 100);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(host::ui::imageDataFormat(*jpeg), host::ui::ImageDataFormat::Jpeg);
}

TEST_F(KelvoAppearanceTest, DrawnAndTintedImages)
{
    auto solid = KelvoImageCategory::imageWithColor(Color::fromRgb(0x2FBE58), {1, 1});
    ASSERT_TRUE(solid);
    // Size is in points: a 1 x 1 point image is as many pixels wide as the screen's scale.
    EXPECT_EQ(solid->width(), static_cast<int>(host::ui::Screen::main().scale()));
    EXPECT_EQ(solid->pixel(0, 0), (host::ui::Image::Rgba{0x2F, 0xBE, 0x58, 255}));

    // Half of the picture is transparent: the tint keeps that half transparent.
    auto half = KelvoImageCategory::imageWithBackgroundColor(std::nullopt, std::nullopt, std::nullopt, {4, 2}, 0);
    // A 4 x 2 context at scale 1, not opaque: the left 2 x 2 square is filled black and the right
    // half stays transparent.
    host::ui::ImageContext ic({4, 2}, 1, false);
    ic.context().setFillColor(Color::black());
    ic.context().fillRect({0, 0, 2, 2});
    // The tint colour replaces the source colour where the source is opaque.
    auto tinted = KelvoImageCategory::imageWithColor(ic.image(), Color::fromRgb(0xF94646));
    EXPECT_EQ(tinted->pixel(0, 0), (host::ui::Image::Rgba{0xF9, 0x46, 0x46, 255}));
    EXPECT_EQ(tinted->pixel(3, 1).a, 0);
    EXPECT_EQ(half->pixel(0, 0).a, 0) << "no fill, no path: nothing drawn";

    // Scaled to width 8, keeping the 2:1 aspect, so the height is 4.
    auto scaled = KelvoImageCategory::imageCompressForWidth(ic.image(), 8);
    EXPECT_EQ(scaled->width(), 8);
    EXPECT_EQ(scaled->height(), 4);
}

TEST_F(KelvoAppearanceTest, NibNames)
{
    struct Case {
        const char* className;
        const char* nibName;
    };
    // The nib name is the part after the last dot; a trailing dot leaves it empty.
    const Case cases[] = {{"KelvoCertifyCell", "KelvoCertifyCell"}, {"Module.KelvoCertifyCell", "KelvoCertifyCell"},
                          {"A.B.Cell", "Cell"}, {"Trailing.", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(KelvoNibCategory::nibName(c.className), c.nibName);
    }
}

// Empty subclasses, one per kind of view the helpers tell apart, plus a class that is no view at
// all.
class NibCell : public host::ui::TableViewCell {};
class PlainCell : public host::ui::TableViewCell {};
class SectionHeaderFooter : public host::ui::TableViewHeaderFooterView {};
class GridCell : public host::ui::CollectionViewCell {};
class GridHeader : public KelvoCollectionSectionHeaderView {};
class GridFooter : public KelvoCollectionSectionFooterView {};
class NotAView : public host::Object {};

class KelvoReuseTest : public KelvoAppearanceTest {
protected:
    void SetUp() override
    {
        // Registers each test class under its own name; NotAView is registered as a model, not a
        // view.
        auto& r = host::ClassRegistry::shared();
        r.registerClass<NibCell>("KelvoTestNibCell", "view");
        r.registerClass<PlainCell>("KelvoTestPlainCell", "view");
        r.registerClass<SectionHeaderFooter>("KelvoTestSectionHeaderFooter", "view");
        r.registerClass<GridCell>("KelvoTestGridCell", "view");
        r.registerClass<GridHeader>("KelvoTestGridHeader", "view");
        r.registerClass<GridFooter>("KelvoTestGridFooter", "view");
        r.registerClass<NotAView>("KelvoTestNotAView", "model");
        // The nib of the nib cell: a label first, then the cell, marked by its tag.
        host::ui::Nib::registerNib("KelvoTestNibCell", [](host::Object*) {
            // Created through the registry, so it is a NibCell, and tagged 77 to tell it from a
            // cell made without the nib.
            auto cell = host::ClassRegistry::shared().create<host::ui::View>("KelvoTestNibCell");
            cell->setTag(77);
            // The plain view comes first, so the loader must pick the instance of the class rather
            // than the first view.
            return std::vector<std::shared_ptr<host::ui::View>>{std::make_shared<host::ui::View>(), cell};
        });
    }
    // Removes the nib again after each test.
    void TearDown() override { host::ui::Nib::unregisterNib("KelvoTestNibCell"); }
};

TEST_F(KelvoReuseTest, TableRegistrationByKind)
{
    host::ui::TableView table;
    // Table cells and header-footer views register; a collection cell, a non-view and an unknown
    // name do not.
    EXPECT_TRUE(KelvoReuseCategory::registerToTableView("KelvoTestNibCell", table));
    EXPECT_TRUE(KelvoReuseCategory::registerToTableView("KelvoTestPlainCell", table));
    EXPECT_TRUE(KelvoReuseCategory::registerToTableView("KelvoTestSectionHeaderFooter", table));
    EXPECT_FALSE(KelvoReuseCategory::registerToTableView("KelvoTestGridCell", table));
    EXPECT_FALSE(KelvoReuseCategory::registerToTableView("KelvoTestNotAView", table));
    EXPECT_FALSE(KelvoReuseCategory::registerToTableView("NoSuchClass", table));

    auto fromNib = KelvoReuseCategory::dequeueForTableView("KelvoTestNibCell", table);
    ASSERT_TRUE(fromNib);
    EXPECT_EQ(fromNib->tag(), 77) << "a class with a nib is made from the nib";
    EXPECT_EQ(fromNib->reuseIdentifier(), "KelvoTestNibCell");
    // This time an index path is given.
    auto plain = KelvoReuseCategory::dequeueForTableView("KelvoTestPlainCell", table, host::ui::IndexPath{0, 0});
    ASSERT_TRUE(dynamic_cast<PlainCell*>(plain.get()));
    EXPECT_EQ(plain->tag(), 0);
    EXPECT_TRUE(dynamic_cast<SectionHeaderFooter*>(
        KelvoReuseCategory::dequeueHeaderFooterForTableView("KelvoTestSectionHeaderFooter", table).get()));
    EXPECT_FALSE(KelvoReuseCategory::dequeueForTableView("KelvoTestSectionHeaderFooter", table))
        << "a header-footer view is not registered as a cell";
    EXPECT_FALSE(KelvoNibCategory::fromNib("KelvoTestPlainCell", "KelvoTestNibCell"))
        << "the nib holds no instance of that class";
}

TEST_F(KelvoReuseTest, CollectionRegistrationByKind)
{
    host::ui::CollectionView grid;
    for (const char* name : {"KelvoTestGridCell", "KelvoTestGridHeader", "KelvoTestGridFooter"})
        EXPECT_TRUE(KelvoReuseCategory::registerToCollectionView(name, grid)) << name;
    // A collection view refuses a table cell.
    EXPECT_FALSE(KelvoReuseCategory::registerToCollectionView("KelvoTestPlainCell", grid));
    host::ui::IndexPath at{0, 0};
    EXPECT_TRUE(dynamic_cast<GridCell*>(KelvoReuseCategory::dequeueReusableViewForCollectionView("KelvoTestGridCell", grid, at).get()));
    // The header was registered as a section-header supplementary view, reachable through the
    // collection view's own dequeue.
    EXPECT_TRUE(dynamic_cast<GridHeader*>(
        grid.dequeueReusableSupplementaryView(host::ui::kCollectionElementKindSectionHeader, "KelvoTestGridHeader", at).get()));
    EXPECT_TRUE(dynamic_cast<GridFooter*>(
        KelvoReuseCategory::dequeueReusableViewForCollectionView("KelvoTestGridFooter", grid, at).get()));
    EXPECT_FALSE(KelvoReuseCategory::dequeueReusableViewForCollectionView("KelvoTestPlainCell", grid, at));
}

TEST_F(KelvoAppearanceTest, CountdownSendsEveryValueThenCompletes)
{
    // A total of 0 still sends one value, 0, before completing.
    for (std::int64_t total : {3, 0}) {
        SCOPED_TRACE("total " + std::to_string(total));
        auto countdown = KelvoCountDownSignal::kelvo_signalForCountDownTime(total, 1);
        std::vector<std::pair<double, std::int64_t>> values;
        bool completed = false;
        const auto start = env.clock().now();
        // Each value is stored with the seconds elapsed since the start.
        auto sub = countdown->subscribe(
            [&](std::int64_t n) {
                values.emplace_back(std::chrono::duration<double>(env.clock().now() - start).count(), n);
            },
            [&] { completed = true; });
        env.advance(host::Seconds(0.5));
        EXPECT_TRUE(values.empty()) << "the first value comes one interval after the start";
        // Ten seconds covers every tick for both totals.
        env.advance(host::Seconds(10));
        ASSERT_EQ(values.size(), static_cast<std::size_t>(total + 1));
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_EQ(values[k].second, total - static_cast<std::int64_t>(k));
            // Value k arrives k + 1 seconds after the start: for total 3, the values 3, 2, 1 and 0
            // come at 1, 2, 3 and 4 s.
            EXPECT_NEAR(values[k].first, k + 1.0, 1e-6);
        }
        EXPECT_TRUE(completed);
        EXPECT_FALSE(countdown->isRunning());
    }
}

TEST_F(KelvoAppearanceTest, CountdownIsSharedAndStopsWithItsLastSubscriber)
{
    auto countdown = KelvoCountDownSignal::kelvo_signalForCountDownTime(3, 1);
    std::vector<std::int64_t> first, late;
    bool lateCompleted = false;
    auto a = countdown->subscribe([&](std::int64_t n) { first.push_back(n); });
    env.advance(host::Seconds(2.5));
    // Subscribes at 2.5 s, after 3 and 2 were sent at 1 and 2 s.
    auto b = countdown->subscribe([&](std::int64_t n) { late.push_back(n); }, [&] { lateCompleted = true; });
    env.advance(host::Seconds(5));
    EXPECT_EQ(first, (std::vector<std::int64_t>{3, 2, 1, 0}));
    EXPECT_EQ(late, (std::vector<std::int64_t>{1, 0})) << "a late subscriber gets only what is still to come";
    EXPECT_TRUE(lateCompleted);

    auto other = KelvoCountDownSignal::kelvo_signalForCountDownTime(5, 1);
    std::vector<std::int64_t> seen;
    auto c = other->subscribe([&](std::int64_t n) { seen.push_back(n); });
    env.advance(host::Seconds(1));
    EXPECT_TRUE(other->isRunning());
    // Disposing the only subscription stops the countdown.
    c.dispose();
    EXPECT_FALSE(other->isRunning()) << "stops when every subscriber has gone";
    env.advance(host::Seconds(5));
    // Only the value sent at 1 s came before the stop.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{5}));
}

TEST_F(KelvoAppearanceTest, CodeImagesFitTheirBoxesAndDecode)
{
    auto qr = KelvoStringImageCategory::qrImage("QR1797243042967");
    ASSERT_TRUE(qr);
    // The larger side is scaled to 200 pixels.
    EXPECT_EQ(std::max(qr->width(), qr->height()), 200);
    EXPECT_EQ(qr->width(), qr->height()) << "one factor for the whole image";
    EXPECT_EQ(qr->format(), host::ui::Image::Format::Gray8);
    // Decoding shows the image is a readable QR code of the same text.
    auto decoded = testsupport::decodeBarcodes(*qr);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].type, testsupport::Decoded::Type::QrCode);
    EXPECT_EQ(decoded[0].text, "QR1797243042967");

    auto bar = KelvoStringImageCategory::barImage("QR1797243042967");
    ASSERT_TRUE(bar);
    // Fits inside a 470 x 150 box.
    EXPECT_LE(bar->width(), 470);
    EXPECT_LE(bar->height(), 150);
    EXPECT_TRUE(bar->width() == 470 || bar->height() == 150) << "fitted to the box by its tighter side";
    // A scanner needs light round the bars: the test adds a margin as the screen around the image does.
    host::ui::ImageContext page({static_cast<double>(bar->width() + 80), static_cast<double>(bar->height() + 40)}, 1, true);
    // A white page with 40 points of margin at each side and 20 at top and bottom.
    page.context().setFillColor(Color::white());
    page.context().fillRect({0, 0, bar->width() + 80.0, bar->height() + 40.0});
    // Drawn at (40, 20), inside the margins.
    page.context().drawImage(*bar, {40, 20, static_cast<double>(bar->width()), static_cast<double>(bar->height())});
    auto bars = testsupport::decodeBarcodes(page.image());
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].type, testsupport::Decoded::Type::Code128);
    EXPECT_EQ(bars[0].text, "QR1797243042967");
    // Empty text gives no QR image.
    EXPECT_FALSE(KelvoStringImageCategory::qrImage(""));
}

} // namespace
