/*
 * Checks Util's non-device helpers together with StringCategory and ImageCategory. These cover
 * result names and colours, lookup facts kept in the settings store, text and JSON conversions,
 * dates, hashing and image processing. Each test builds its own ScopedAppEnvironment and settings
 * store, so values saved through Util's save functions live only for that test. Lookups go in
 * under "SorvinSurportInfo" through storeLookup and come back out through the getters. Image tests
 * build synthetic buffers with solid().
 */
#include "app/core/AppCodeResultModel.h"
#include "app/core/ImageCategory.h"
#include "app/core/StringCategory.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics/AttributedString.h"
#include "host/graphics/Color.h"
#include "host/graphics/Image.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Label.h"
#include "tests/app/core/CoreTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

namespace {

using nlohmann::json;

class UtilHelpersTest : public ::testing::Test {
protected:
    // The constructor body runs after env is built, so the store is created inside this test's
    // environment.
    UtilHelpersTest() { Util::createSettingsStoreIfAbsent(); }
    void storeLookup(const json& lookup) { Util::saveForKeyWithObject("SorvinSurportInfo", lookup); }
    host::ScopedAppEnvironment env;
};

// Codes 3, 4 and 23 share one name, and 2, 5, 9, 12 and 15 share another. Codes 20 to 22 name
// three grades, and unlisted codes, including -1, give "".
TEST_F(UtilHelpersTest, ResultNamesAndColours)
{
    const std::pair<int, const char*> names[] = {
        {0, ""}, {1, "正常"}, {2, "异常"}, {3, "无法检测"}, {4, "无法检测"}, {5, "异常"}, {9, "异常"}, {10, ""},
        {11, "模糊/抖动/有斑"}, {12, "异常"}, {15, "异常"}, {16, ""}, {17, "有斑"}, {18, ""}, {19, ""},
        {20, "高(80-100)"}, {21, "中(70-85)"}, {22, "低(<70)"}, {23, "无法检测"}, {24, ""}, {-1, ""},
    };
    for (const auto& [code, name] : names) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Util::getTestResultName(code), name);
    }

    const auto red = host::ui::Color::fromRgb255(253, 114, 76);
    const auto green = host::ui::Color::fromRgb255(45, 190, 96);
    const auto grey = host::ui::Color::fromRgb255(174, 174, 174);
    // Green goes with 1, 11 and 17 and red with 2 and 13. Grey covers 3, 4, 22, 0 and negative
    // codes.
    const std::pair<int, host::ui::Color> colours[] = {
        {1, green}, {11, green}, {17, green}, {2, red}, {13, red}, {3, grey}, {4, grey}, {22, grey}, {-2, grey}, {0, grey},
    };
    for (const auto& [code, colour] : colours) {
        SCOPED_TRACE(code);
        // getAppIconColor reads the integer stored under the key, so each case saves it first.
        Util::enSaveForKeyWithIntValue("MainCamera", code);
        EXPECT_EQ(Util::getAppIconColor("MainCamera"), colour);
    }
    Util::enSaveForKeyWithIntValue("MainCamera", 17);
    EXPECT_EQ(Util::getTestResultNameByJsonKey("MainCamera"), "有斑");
}

// The cases fix the region read after the five-character model part of an order number. A value
// without a slash, or with more than one, gives nullopt.
TEST_F(UtilHelpersTest, RegionCodeFromTheOrderNumber)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"MGLA3CH/A", "CH"}, {"MGLA3X/A", "X/A"}, {"MGLA3X/B", "X"}, {"MGLA3J/A", "J"}, {"MGLA3B/A", "B"},
        {"MGLA3TH/A", "TH"}, {"MGLA3LL", std::nullopt}, {"A/B/C", std::nullopt},
    };
    for (const auto& [order, region] : cases) {
        SCOPED_TRACE(order);
        storeLookup(json{{"order", order}});
        EXPECT_EQ(Util::getApiRegionCode(), region);
    }
    // A non-string order gives nothing rather than failing.
    storeLookup(json{{"order", {1, 2}}});
    EXPECT_FALSE(Util::getApiRegionCode()) << "a lookup that does not map gives nothing";

    // The first character is uppercased from the lookup's order. Without a lookup it falls back to
    // deviceModelNumber and has a value only when that is non-empty.
    storeLookup(json{{"order", "mgla3ch/a"}});
    EXPECT_EQ(Util::getFirstCharOfModelNumber(), "M");
    Util::removeValueForKey("SorvinSurportInfo");
    auto fromDevice = Util::deviceModelNumber();
    EXPECT_EQ(Util::getFirstCharOfModelNumber().has_value(), fromDevice && !fromDevice->empty());
}

// Any stored lookup object, even an empty one, counts as present, and a colour of "(null)" counts
// as absent. The cases show years up to 1979 returned as the year, later dates as "other", and an
// empty date as nullopt.
TEST_F(UtilHelpersTest, CoverageFacts)
{
    EXPECT_FALSE(Util::hasSorvinInfo());
    storeLookup(json::object());
    EXPECT_TRUE(Util::hasSorvinInfo()) << "an empty lookup counts";
    EXPECT_FALSE(Util::getApiColor());
    storeLookup(json{{"color", "(null)"}});
    EXPECT_FALSE(Util::getApiColor());
    storeLookup(json{{"color", "银色"}});
    EXPECT_EQ(Util::getApiColor(), "银色");

    const std::pair<const char*, std::optional<std::string>> dates[] = {
        {"1979-01-01", "1979"}, {"1978", "1978"}, {"2024-03-01", "other"}, {"", std::nullopt},
    };
    for (const auto& [stored, year] : dates) {
        SCOPED_TRACE(stored);
        Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", stored);
        EXPECT_EQ(Util::getApiCoverageDate(), year);
    }
    EXPECT_FALSE(Util::getApiPurcharseDate());
}

TEST_F(UtilHelpersTest, CapacityMismatch)
{
    // The default phone's "/var" rounds up to a sales size; find it from a lookup that matches nothing.
    storeLookup(json{{"capacity", "1TB"}});
    // The capture starts after the lookup is stored, so it holds the mismatch line that reports
    // both sizes.
    core_test::LogCapture log;
    EXPECT_TRUE(Util::isCapacityMisMatchBySorvin());
    EXPECT_TRUE(log.contains("容量误判api:1TB"));
    const std::string logged = log.text();
    const auto at = logged.find("device:");
    ASSERT_NE(at, std::string::npos);
    // The offset of 7 skips "device:", and the size runs up to the next whitespace.
    std::string device = logged.substr(at + 7);
    device = device.substr(0, device.find_first_of(" \n\r"));
    ASSERT_FALSE(device.empty());

    // Appending "B" makes the lookup match the device. A second lookup that differs then reports
    // its own capacity, and one that matches reports nothing.
    storeLookup(json{{"capacity", device + "B"}});
    Util::saveForKeyWithObject("SorvinSurportInfoAgain", json{{"capacity", "2TB"}});
    EXPECT_FALSE(Util::isCapacityMisMatchBySorvin());
    EXPECT_EQ(Util::realCapacityMisMatchBySorvin(), "2TB");
    Util::saveForKeyWithObject("SorvinSurportInfoAgain", json{{"capacity", device}});
    EXPECT_FALSE(Util::realCapacityMisMatchBySorvin());
    // An empty capacity never counts as a mismatch.
    storeLookup(json{{"capacity", ""}});
    EXPECT_FALSE(Util::isCapacityMisMatchBySorvin());
}

// The default environment detects an account, and the manual flag alone does not mark it as logged
// out. Setting activationLock to OFF flips all three answers.
TEST_F(UtilHelpersTest, ActivationLock)
{
    EXPECT_TRUE(Util::hasDetectICloundAccount());
    Util::saveForKeyWithBoolValue("HAS_ICLOUD_MANUAL", true);
    EXPECT_FALSE(Util::hasLogoutICloundWithSorvin());
    EXPECT_TRUE(Util::hasCloundAccountWithManual());
    Util::saveForKeyWithStringValue("activationLock", "OFF");
    EXPECT_FALSE(Util::hasDetectICloundAccount());
    EXPECT_TRUE(Util::hasLogoutICloundWithSorvin());
    EXPECT_FALSE(Util::hasCloundAccountWithManual());
}

// Only nullopt, "", "(null)" and "<null>" count as empty; whitespace and "null" do not.
TEST_F(UtilHelpersTest, EmptinessAndImei)
{
    const std::pair<std::optional<std::string_view>, bool> empties[] = {
        {std::nullopt, true}, {"", true}, {"(null)", true}, {"<null>", true}, {" ", false}, {"null", false}, {"a", false},
    };
    for (const auto& [text, empty] : empties) {
        SCOPED_TRACE(std::string(text.value_or("nil")));
        EXPECT_EQ(Util::isEmpty(text), empty);
    }
    EXPECT_TRUE(Util::isEmptyDictionary(std::nullopt));
    EXPECT_TRUE(Util::isEmptyDictionary(json()));
    EXPECT_FALSE(Util::isEmptyDictionary(json::object()));

    // Fifteen or eighteen digits and eleven alphanumerics pass. Ten digits, nineteen characters, a
    // hyphen and full-width digits fail.
    const std::pair<const char*, bool> imeis[] = {
        {"356938035643809", true}, {"3569380356", false}, {"F2LXK0ABCDEFGHIJKLM", false}, {"35693803-564380", false},
        {"F2LXK0ABHG7", true}, {"356938035643809012", true}, {"３５６９３８０３５６４３８０９", false},
    };
    for (const auto& [text, valid] : imeis) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Util::isValidIMEI(text), valid);
    }
}

// The comparison is numeric, so 3 matches 3.0, and nullptr never matches. Non-numeric list items
// parse as 0, and the subtraction drops every listed value.
TEST_F(UtilHelpersTest, ListsAndJson)
{
    EXPECT_TRUE(Util::isObject(3, json{1, 2, 3.0}));
    EXPECT_FALSE(Util::isObject(4, json{1, 2, 3}));
    EXPECT_FALSE(Util::isObject(nullptr, json{1}));
    EXPECT_EQ(Util::convertStringToDictionary("1,2,x,-4"), (std::vector<std::int32_t>{1, 2, 0, -4}));
    EXPECT_EQ(Util::getSubtractStringToDictionary("1,2,3,4", "2,4"), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(Util::intArray2NSString({1, 2, 3}), "1,2,3");
    EXPECT_EQ(Util::intArray2NSString({}), "");
    EXPECT_EQ(Util::dictionaryWithJsonString(R"({"a":[1]})"), (json{{"a", {1}}}));
    EXPECT_FALSE(Util::dictionaryWithJsonString(std::nullopt));
    EXPECT_FALSE(Util::dictionaryWithJsonString("{"));
    EXPECT_EQ(json::parse(Util::dictionaryToJson(json{{"a", 1}})), (json{{"a", 1}}));

    std::vector<std::shared_ptr<AppCodeResource>> none;
    EXPECT_EQ(Util::arrayToJsonString(none), "[]");
    auto a = std::make_shared<AppCodeResource>();
    a->setADescription("x");
    auto b = std::make_shared<AppCodeResource>();
    b->setResourceType(1);
    std::vector<std::shared_ptr<AppCodeResource>> two{a, b};
    // Each resource is written with all three fields, using defaults where none were set.
    EXPECT_EQ(json::parse(Util::arrayToJsonString(two)),
              (json{{{"description", "x"}, {"resourceType", 0}, {"resourceUrl", ""}},
                    {{"description", ""}, {"resourceType", 1}, {"resourceUrl", ""}}}));
}

TEST_F(UtilHelpersTest, TextsAndIdentifiers)
{
    const std::string guid = Util::generateRandomGUID();
    // The GUID is 32 lowercase hex characters with no dashes.
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), std::string::npos);
    std::string digits = Util::generateNumberWithRandomAndUnique();
    // Sorting the digits to "12345" proves each of 1 to 5 appears exactly once.
    std::sort(digits.begin(), digits.end());
    EXPECT_EQ(digits, "12345");

    // Entities are decoded, including the double-encoded one, and then tags, whitespace and nbsp
    // are removed. An unterminated tag is left encoded.
    const std::pair<const char*, const char*> html[] = {
        {"&lt;p&gt;word&lt;/p&gt;", "word"},
        {"a&amp;gt;b", "a>b"},
        {"&lt;span style=x&gt;hi&lt;/span&gt;&amp;nbsp;\tthere\n", "hithere"},
        {"open &lt;b without end", "open &lt;b without end"},
    };
    for (const auto& [in, out] : html) {
        SCOPED_TRACE(in);
        EXPECT_EQ(Util::filterHtmlMarkOfString(in), out);
    }
    EXPECT_FALSE(Util::filterHtmlMarkOfString(std::nullopt));

    // The status is 2 until is_init_data_loaded is true, then 1.
    EXPECT_EQ(Util::getPhonePrepareStatus(), 2);
    Util::saveForKeyWithBoolValue("is_init_data_loaded", true);
    EXPECT_EQ(Util::getPhonePrepareStatus(), 1);

    host::ui::Label label;
    // The first run must carry the kern, a system font at the given size, the alignment and
    // character wrapping.
    Util::setLetterSpace(label, "间距", 2.5, host::ui::TextAlignment::Center, 15);
    ASSERT_TRUE(label.attributedText());
    const auto& attributes = label.attributedText()->leadingAttributes();
    EXPECT_EQ(attributes.kern, 2.5);
    EXPECT_EQ(attributes.font, host::ui::Font::system(15));
    EXPECT_EQ(attributes.paragraphStyle->alignment, host::ui::TextAlignment::Center);
    EXPECT_EQ(attributes.paragraphStyle->lineBreakMode, host::ui::LineBreakMode::CharWrapping);
}

TEST_F(UtilHelpersTest, HtmlToStyledText)
{
    // This input comes back verbatim and without a font.
    auto plain = Util::htmlToAttributeString("a <b>bold</b> line");
    EXPECT_EQ(plain.string(), "a <b>bold</b> line");
    EXPECT_FALSE(plain.leadingAttributes().font.has_value());

    // Runs of spaces collapse, paragraphs and br become newlines, every run uses the 17-point
    // system font, and the font tag's hex colour applies to its text.
    auto html = Util::htmlToAttributeString("<p>First   line</p><p>Second<br>third <font color=\"#FF0000\">red</font></p>");
    EXPECT_EQ(html.string(), "First line\nSecond\nthird red");
    for (const auto& run : html.runs())
        EXPECT_EQ(run.attributes.font, host::ui::Font::system(17));
    const auto at = html.string().find("red");
    EXPECT_EQ(html.attributesAt(at).foregroundColor, host::ui::Color(1, 0, 0, 1));
}

TEST_F(UtilHelpersTest, Dates)
{
    // The result is 1 when the first date is earlier, -1 when it is later, and 0 when they are
    // equal or a date cannot be parsed.
    EXPECT_EQ(Util::compareDate("2024-01-01", "2024-01-02"), 1);
    EXPECT_EQ(Util::compareDate("2024-01-02", "2024-01-01"), -1);
    EXPECT_EQ(Util::compareDate("2024-01-01", "2024-01-01"), 0);
    EXPECT_EQ(Util::compareDate("someday", "2024-01-01"), 0);

    auto sunday = host::DateFormat::parseTime("2024-06-02 12:00:00", "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai");
    ASSERT_TRUE(sunday);
    EXPECT_EQ(Util::weekdayStringFromDate(*sunday), "星期天");
    EXPECT_EQ(Util::weekdayStringFromDate(*sunday + std::chrono::hours(24 * 3)), "星期三");
    // Three days and five hours count as 3 whole days.
    EXPECT_EQ(Util::numberOfDaysWithFromDate(*sunday, *sunday + std::chrono::hours(24 * 3 + 5)), 3);

    // The stamp is in milliseconds with exactly six fractional digits and lies within 1 ms of the
    // environment clock.
    const std::string stamp = Util::getCurrenTimeStamp();
    const auto dot = stamp.find('.');
    ASSERT_NE(dot, std::string::npos);
    EXPECT_EQ(stamp.size() - dot - 1, 6u);
    const double ms = std::stod(stamp);
    EXPECT_NEAR(ms, env.env().clock().secondsSince1970() * 1000, 1);

    const auto nowMs = static_cast<std::int64_t>(env.env().clock().secondsSince1970() * 1000);
    EXPECT_TRUE(Util::isFocusShowWithStartRemindTime(nowMs));
    EXPECT_FALSE(Util::isFocusShowWithStartRemindTime(nowMs - 604800 - 1000));

    // The stored "Date" of the last network time: day name and zone dropped, eight hours added, read
    // in the device's zone and shifted by its offset, which comes to 08:00 past the GMT time.
    EXPECT_NEAR(std::chrono::duration<double>(Util::convertWithResponseDate() - env.env().clock().wallNow()).count(), 0, 1);
    Util::saveForKeyWithStringValue("NEWCURRENTDATE", "Sun, 02 Jun 2024 04:00:00 GMT");
    auto expected = host::DateFormat::parseTime("2024-06-02 12:00:00", "yyyy-MM-dd HH:mm:ss", "UTC");
    EXPECT_EQ(Util::convertWithResponseDate(), *expected);
}

TEST_F(UtilHelpersTest, StringCategory)
{
    // Every byte outside letters and digits is percent-encoded, including -._~, and é is written
    // as its two UTF-8 bytes.
    EXPECT_EQ(StringCategory::URLEncodedString("a b&c=d/é-._~"), "a%20b%26c%3Dd%2F%C3%A9%2D%2E%5F%7E");
    EXPECT_EQ(StringCategory::stringFromMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_FALSE(StringCategory::stringFromMD5(""));
    EXPECT_FALSE(StringCategory::stringFromMD5(std::nullopt));
    EXPECT_EQ(StringCategory::dictionaryToJson(json{{"b", 1}}), R"({"b":1})");
    EXPECT_TRUE(StringCategory::isNumber("0123"));
    EXPECT_FALSE(StringCategory::isNumber("12a"));
    EXPECT_FALSE(StringCategory::isNumber(""));

    // Twenty draws check that each token starts with ten characters drawn from the digits 0 to 8.
    for (int i = 0; i < 20; ++i) {
        const std::string token = StringCategory::getToken();
        ASSERT_GE(token.size(), 10u);
        EXPECT_EQ(token.substr(0, 10).find_first_not_of("012345678"), std::string::npos) << token;
    }

    // The range covers the digits, which become bold 18-point red while the rest stays centred and
    // uncoloured.
    auto styled = StringCategory::changeTextColor(host::ui::Color::red(), "报告编号 123", host::TextRange{5, 3});
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->attributesAt(6).font, host::ui::Font::boldSystem(18));
    EXPECT_EQ(styled->attributesAt(6).foregroundColor, host::ui::Color::red());
    EXPECT_FALSE(styled->attributesAt(0).foregroundColor.has_value());
    EXPECT_EQ(styled->attributesAt(0).paragraphStyle->alignment, host::ui::TextAlignment::Center);
    EXPECT_FALSE(StringCategory::changeTextColor(host::ui::Color::red(), std::nullopt, {}));
}

// Every pixel gets one premultiplied word, so with a = 0 each colour channel becomes 0 as well.
host::ui::Image solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    host::ui::Image image(width, height);
    // Premultiplied native-endian ARGB words.
    const std::uint32_t word = (std::uint32_t(a) << 24) | (std::uint32_t(r * a / 255) << 16)
                               | (std::uint32_t(g * a / 255) << 8) | std::uint32_t(b * a / 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(image.data() + y * image.stride() + 4 * x, &word, 4);
    return image;
}

TEST_F(UtilHelpersTest, ImageCategory)
{
    // An opaque fill averages back to its own colour divided by 255, and a fully transparent fill
    // averages to alpha 0.
    auto average = ImageCategory::averageColor(solid(4, 4, 200, 100, 50));
    EXPECT_NEAR(average.r, 200.0 / 255, 1e-9);
    EXPECT_NEAR(average.g, 100.0 / 255, 1e-9);
    EXPECT_NEAR(average.a, 1.0, 1e-9);
    auto clear = ImageCategory::averageColor(solid(2, 2, 10, 10, 10, 0));
    EXPECT_EQ(clear.a, 0);

    // Small or wide sizes pass unchanged, 3000×4000 shrinks to 960×1280, and 6000×1500 shrinks to
    // 3200×800.
    const std::pair<host::ui::Size, host::ui::Size> sizes[] = {
        {{1000, 800}, {1000, 800}}, {{3000, 4000}, {960, 1280}}, {{4000, 1000}, {4000, 1000}}, {{6000, 1500}, {3200, 800}},
    };
    for (const auto& [in, out] : sizes) {
        SCOPED_TRACE(in.width);
        host::ui::Image image(static_cast<int>(in.width / 10), static_cast<int>(in.height / 10));
        image.setScale(0.1); // the size in points, without the pixels
        EXPECT_EQ(ImageCategory::sk_ImageSize(image), out);
    }

    // The result is exactly the 10×10 target, and its centre keeps the fill colour.
    auto filled = ImageCategory::imageCompressTargetSize(solid(40, 20, 0, 0, 255), host::ui::Size{10, 10});
    EXPECT_EQ(filled.width(), 10);
    EXPECT_EQ(filled.height(), 10);
    EXPECT_EQ(filled.pixel(5, 5), (host::ui::Image::Rgba{0, 0, 255, 255}));

    // The limit is given in KiB, so the JPEG must fit in 100 × 1024 bytes.
    auto jpeg = ImageCategory::compressImage(solid(64, 64, 10, 200, 30), 100);
    EXPECT_EQ(host::ui::imageDataFormat(jpeg), host::ui::ImageDataFormat::Jpeg);
    EXPECT_LE(jpeg.size(), 100u * 1024);

    // A 0.5 scale halves both sides, while reSizeImage gives exactly the requested size whatever
    // the aspect ratio.
    auto scaled = Util::scaleImage(solid(10, 20, 1, 2, 3), 0.5f);
    EXPECT_EQ(scaled.width(), 5);
    EXPECT_EQ(scaled.height(), 10);
    auto resized = Util::reSizeImage(solid(10, 20, 1, 2, 3), host::ui::Size{7, 3});
    EXPECT_EQ(resized.width(), 7);
    EXPECT_EQ(resized.height(), 3);
}

} // namespace
