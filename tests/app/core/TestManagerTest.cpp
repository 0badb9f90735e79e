/*
 * Tests the TestManager singleton's catalogue of test items, and the lookups and reports built on
 * it, on handsets described by JSON patches. initTestItemArray rebuilds the catalogue from the
 * current handset and the localised-text lookup. testItemArray, getTestItem, getJsonKeyByClass and
 * indexForTestItem read the built list. checkChargeWithUSB and reqGetSupportedTestItems combine it
 * with values saved through Util and the selection held by DataManager. Lookups and
 * StationItemList read the catalogue without calling initTestItemArray first.
 */
#include "app/core/BaseTestItem.h"
#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "tests/app/core/CoreTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// One expected catalogue entry: test id, the key used both as JSON key and as storage key, title,
// icon code, handler class name and test type.
struct Row {
    std::int64_t id;
    const char* key;
    const char* title;
    const char* icon;
    const char* clazz;
    int type;
};

// The catalogue of a Touch ID phone, in order: every item is present.
const Row kTouchIdCatalogue[] = {
    {0x100000, "Compass", "指南针", "e91b", "CompassTestService", 1},
    {0x8000, "GPS", "GPS", "e91c", "GpsTestService", 1},
    {0x4000, "Bluetooth", "蓝牙", "e90e", "BlueToothTestService", 1},
    {0x2000, "WIFI", "WIFI", "e916", "WifiTestService", 1},
    {0x400000, "MOBILE_NETWORK", "移动网络", "e91b", "CellularTestService", 1},
    {0x20000, "FrontMic", "前置麦克风", "e912", "ZQMicFrontService", 1},
    {0x1000000, "BackMic", "后置麦克风", "e912", "ZQMicBackService", 1},
    {0x80, "MicAndSpeaker", "麦克风和喇叭", "e912", "MicTestService", 1},
    {0x10000, "Telephony", "SIM卡检测", "e919", "SimTestService", 1},
    {0x400, "Vibrator", "震动功能", "e914", "VibratorViewController", 2},
    {0x1000, "PSensor", "距离传感器", "e913", "PSensorTestViewController", 2},
    {0x1, "TouchScreen", "触摸功能", "e911", "TouchScreenTestViewController", 2},
    {0x2000000, "FlashLightManual", "闪光灯功能", "e90b", "FlashlightViewController", 2},
    {0x20000000, "Recorder", "录音检测", "e906", "RecorderViewController", 2},
    {0x40000000, "HomeButton", "Home键检测", "e910", "ZQHomeButtonTestController", 2},
    {0x800, "GSensor", "重力感应器", "e91d", "ZQGsensorViewController", 1},
    {0x200, "3DTouch", "3D Touch", "e914", "ZQ3DTouchViewController", 2},
    {0x4, "LightSensorStatus", "光线感应器", "e91d", "ZQLightSensorViewController", 1},
    {0x40, "FrontCamera", "前置摄像头", "e914", "FrontCameraTestViewController", 2},
    {0x20, "MainCamera", "主摄像头", "e914", "ZQCameraTestViewController", 2},
    {0x800000, "TouchId", "指纹功能", "e918", "TouchIdTestViewController", 2},
    {0x40000, "USBCharge", "充电功能", "e910", "ChargerTestViewController", 2},
    {23, "AutoSidekeys", "侧键", "e91a", "ZQSideKeyAutoTestViewController", 1},
    {22, "WarrantyStatus", "保修", "e910", "WarrantyTestService", 1},
    {24, "PressFeeling", "触感", "e910", "ZQPressFeelingViewController", 2},
    {21, "isiCloudLogOut", "iCloud是否退出", "e91a", "WarrantyTestService", 1},
};

class TestManagerTest : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so the settings store is created inside
    // the scoped environment.
    TestManagerTest() { Util::createSettingsStoreIfAbsent(); }
    // Items without a key add an empty string, so the count still covers every item.
    std::vector<std::string> keys()
    {
        std::vector<std::string> result;
        for (const auto& item : TestManager::sharedInstance().testItemArray())
            result.push_back(item->jsonKey().value_or(""));
        return result;
    }

    host::ScopedAppEnvironment env;
};

TEST_F(TestManagerTest, TouchIdCatalogueInOrder)
{
    core_test::applyHandset({{"biometrics", {{"type", "touchID"}}}});
    TestManager::sharedInstance().initTestItemArray();
    auto items = TestManager::sharedInstance().testItemArray();
    // The size check comes first so that the loop can index the table safely.
    ASSERT_EQ(items.size(), std::size(kTouchIdCatalogue));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Row& row = kTouchIdCatalogue[i];
        SCOPED_TRACE(row.key);
        const auto& item = *items[i];
        EXPECT_EQ(item.appTestId(), row.id);
        EXPECT_EQ(item.jsonKey(), row.key);
        EXPECT_EQ(item.storageKey(), row.key);
        EXPECT_EQ(item.title(), row.title);
        EXPECT_EQ(item.smallIcon(), row.icon);
        EXPECT_EQ(item.testControllerClazz(), row.clazz);
        EXPECT_EQ(item.testType(), row.type);
        // A freshly built item has result 0 and is active.
        EXPECT_EQ(item.testResult(), 0);
        EXPECT_TRUE(item.isActive());
        // Only AutoSidekeys has sub keys; every other item has none at all, not an empty list.
        if (std::string(row.key) == "AutoSidekeys")
            EXPECT_EQ(item.subKeys(), (std::vector<std::string>{"PowerButton", "VolumeMute", "VolumeUp", "VolumeDown"}));
        else
            EXPECT_FALSE(item.subKeys().has_value());
    }
}

TEST_F(TestManagerTest, BiometricsDecideTheHomeKeyAndBiometricRows)
{
    struct Case {
        const char* biometrics;
        std::size_t count;
        bool homeButton;
        const char* biometricKey; // "" when the row is absent
    };
    // Face ID replaces the Home key row, giving 26 - 1 = 25 items, with the biometric row keyed
    // FaceId; a phone without biometrics keeps the Home key but drops the biometric row, also 25.
    const Case cases[] = {
        {"faceID", 25, false, "FaceId"},
        {"touchID", 26, true, "TouchId"},
        {"none", 25, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.biometrics);
        // A phone without biometrics cannot evaluate the policy: biometry is not available (-6).
        json error = std::string(c.biometrics) == "none" ? json(-6) : json();
        core_test::applyHandset({{"biometrics", {{"type", c.biometrics}, {"canEvaluateError", error}}}});
        TestManager::sharedInstance().initTestItemArray();
        auto k = keys();
        EXPECT_EQ(k.size(), c.count);
        EXPECT_EQ(std::count(k.begin(), k.end(), "HomeButton"), c.homeButton ? 1 : 0);
        // The Face ID row reuses the id that the table gives TouchId.
        auto biometric = TestManager::sharedInstance().getTestItem(0x800000);
        if (*c.biometricKey) {
            ASSERT_TRUE(biometric);
            EXPECT_EQ(biometric->jsonKey(), c.biometricKey);
        } else {
            EXPECT_FALSE(biometric);
        }
    }
    // With no evaluation error, the Face ID row carries its own title and icon.
    core_test::applyHandset({{"biometrics", {{"type", "faceID"}, {"canEvaluateError", nullptr}}}});
    TestManager::sharedInstance().initTestItemArray();
    auto face = TestManager::sharedInstance().getTestItem(0x800000);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->title(), "面容识别功能");
    EXPECT_EQ(face->smallIcon(), "e91e");
}

TEST_F(TestManagerTest, Lookups)
{
    auto& registry = TestManager::sharedInstance();
    EXPECT_FALSE(registry.getTestItem(3)) << "the NFC item is built but not offered";
    ASSERT_TRUE(registry.getTestItem(0x20));
    EXPECT_EQ(registry.getTestItem(0x20)->jsonKey(), "MainCamera");
    EXPECT_EQ(registry.getTestItem(0x20)->testControllerClazz(), "ZQCameraTestViewController");

    EXPECT_EQ(registry.getJsonKeyByClass("FlashlightViewController"), "FlashLightManual");
    // Ids 22 and 21 share this class; 22 comes first in the catalogue, so its key is returned.
    EXPECT_EQ(registry.getJsonKeyByClass("WarrantyTestService"), "WarrantyStatus") << "the first of two items";
    EXPECT_FALSE(registry.getJsonKeyByClass("ZQPowerButtonViewController").has_value());
    EXPECT_FALSE(registry.getJsonKeyByClass("Flashlight").has_value()) << "exact class names only";

    auto items = registry.testItemArray();
    // Items are matched by appTestId: 0x4000 is the third entry, index 2, while an id that is not
    // in the list also gives 0, the same as the first index.
    BaseTestItem probe;
    probe.setAppTestId(0x4000);
    EXPECT_EQ(registry.indexForTestItem(probe, items), 2u);
    probe.setAppTestId(999);
    EXPECT_EQ(registry.indexForTestItem(probe, items), 0u);

    EXPECT_TRUE(registry.isImportantMistake("屏幕显示异常"));
    EXPECT_FALSE(registry.isImportantMistake("其他"));
    // No text and the literal text (null) both count as not important.
    EXPECT_FALSE(registry.isImportantMistake(std::nullopt));
    EXPECT_FALSE(registry.isImportantMistake("(null)"));
}

TEST_F(TestManagerTest, RebuildFollowsTheLanguageAndHoldersKeepTheirItems)
{
    // before keeps the old items alive; the rebuild makes new items, leaving the old titles
    // unchanged.
    auto before = TestManager::sharedInstance().testItemArray();
    setLocalizedTextLookup([](std::string_view source) {
        return source == "指南针" ? std::string("Compass") : std::string(source);
    });
    TestManager::sharedInstance().initTestItemArray();
    auto after = TestManager::sharedInstance().testItemArray();
    EXPECT_EQ(after.front()->title(), "Compass");
    EXPECT_EQ(before.front()->title(), "指南针");
    EXPECT_NE(before.front().get(), after.front().get());
    EXPECT_EQ(TestManager::sharedInstance().getTestItem(0x8000)->title(), "GPS") << "fixed titles are not looked up";
}

TEST_F(TestManagerTest, UsbChargeMarkerFont)
{
    // With nothing saved, the check leaves USBCharge at 0 and adds no result entry.
    TestManager::sharedInstance().checkChargeWithUSB();
    EXPECT_EQ(Util::deIntValueForKey("USBCharge"), 0);
    EXPECT_FALSE(DataManager::sharedInstance().getAppcodeResultModelForKey("USBCharge"));

    Util::enSaveForKeyWithIntValue("USBCharge", 2);
    // A font list that includes the marker font makes the check save 1, add a result entry with
    // value 1 and type 1, and log TestedByFont.
    core_test::applyHandset({{"fonts", {"PingFangSC-Regular", "Brellis"}}});
    core_test::LogCapture log;
    TestManager::sharedInstance().checkChargeWithUSB();
    EXPECT_EQ(Util::deIntValueForKey("USBCharge"), 1) << "overwrites an earlier result";
    auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("USBCharge");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->appPricePropertyValue(), 1);
    EXPECT_EQ(entry->type(), 1);
    EXPECT_TRUE(log.contains("TestedByFont"));
}

TEST_F(TestManagerTest, StationItemList)
{
    auto& registry = TestManager::sharedInstance();
    auto& data = DataManager::sharedInstance();
    // With no selection, the list is empty.
    EXPECT_EQ(registry.reqGetSupportedTestItems(), json::array());

    // A selection as the server may send it: an item without a key and a hole between keyed ones, so
    // every result must land on its own item.
    auto keyless = std::make_shared<BaseTestItem>();
    keyless->setAppTestId(77);
    // The null entry produces no output, and the keyless item reports 0 because it has no key to
    // read.
    data.setNeedTestItems(std::vector<BaseTestItemPtr>{registry.getTestItem(0x1), registry.getTestItem(0x200), keyless,
                                                       nullptr, registry.getTestItem(0x20), registry.getTestItem(22)});
    Util::enSaveForKeyWithIntValue("MainCamera", 11);
    Util::enSaveForKeyWithIntValue("TouchScreen", 1);
    Util::enSaveForKeyWithIntValue("3DTouch", 2);
    Util::enSaveForKeyWithStringValue("WarrantyStatus", "3"); // not a number: reads 0

    struct Case {
        const char* what;
        bool forceTouch;
        int screenBroken;
        json expected;
    };
    // Results follow selection order, and itemId is the appTestId in decimal: 0x1 is 1, 0x200 is
    // 512 and 0x20 is 32. Without 3D Touch, the 3DTouch item is left out; with ScreenBrokenValue
    // 2, both TouchScreen and 3DTouch are left out.
    const Case cases[] = {
        {"3D Touch phone", true, 0,
         {{{"itemId", 1}, {"result", 1}}, {{"itemId", 512}, {"result", 2}}, {{"itemId", 77}, {"result", 0}},
          {{"itemId", 32}, {"result", 11}}, {{"itemId", 22}, {"result", 0}}}},
        {"no 3D Touch", false, 0,
         {{{"itemId", 1}, {"result", 1}}, {{"itemId", 77}, {"result", 0}}, {{"itemId", 32}, {"result", 11}},
          {{"itemId", 22}, {"result", 0}}}},
        {"cracked screen", true, 2,
         {{{"itemId", 77}, {"result", 0}}, {{"itemId", 32}, {"result", 11}}, {{"itemId", 22}, {"result", 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_test::applyHandset({{"screen", {{"forceTouch", c.forceTouch}}}});
        Util::enSaveForKeyWithIntValue("ScreenBrokenValue", c.screenBroken);
        EXPECT_EQ(registry.reqGetSupportedTestItems(), c.expected);
    }
}

TEST(BaseTestItemTest, DecodingAndEncoding)
{
    // An empty object decodes, since BaseTestItem has no required keys; the description writes
    // (null) for a missing key.
    auto empty = JsonModel::fromJson<BaseTestItem>(json::object());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ((*empty)->appTestId(), 0);
    EXPECT_FALSE((*empty)->jsonKey().has_value());
    EXPECT_FALSE((*empty)->testControllerClazz().has_value());
    EXPECT_EQ((*empty)->testType(), 0);
    EXPECT_FALSE((*empty)->isActive());
    EXPECT_EQ((*empty)->description(), "Class: BaseTestItem, Key: (null)");

    host::ScopedAppEnvironment env;
    auto sideKeys = TestManager::sharedInstance().getTestItem(23);
    ASSERT_TRUE(sideKeys);
    json stored = sideKeys->toJson();
    // Sub keys are encoded when present, and the key is left out entirely for an item that has
    // none.
    EXPECT_EQ(stored["subKeys"], (json{"PowerButton", "VolumeMute", "VolumeUp", "VolumeDown"}));
    EXPECT_FALSE(TestManager::sharedInstance().getTestItem(22)->toJson().contains("subKeys"));
    auto back = JsonModel::fromJson<BaseTestItem>(stored);
    ASSERT_TRUE(back.ok());
    // Decoding the stored JSON gives an equal item in a new object.
    EXPECT_TRUE((*back)->isEqual(*sideKeys));
    EXPECT_NE(back->get(), sideKeys.get());
    EXPECT_EQ(sideKeys->description(), "Class: BaseTestItem, Key: AutoSidekeys");
}

} // namespace
