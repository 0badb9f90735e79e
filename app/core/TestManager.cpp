/*
 * Keeps two lists of shared test-item objects behind one mutex: the catalogue chosen for this
 * phone, and the camera and NFC items offered nowhere. The constructor fills both through
 * initTestItemArray, which filters the static catalogue by the phone's biometrics, builds each
 * item with makeItem and swaps the new lists in under the lock. Every reader copies or searches
 * under the same lock. Results are not held here: checkChargeWithUSB writes through DataManager,
 * and reqGetSupportedTestItems reads the selection from DataManager and its codes in one batch
 * through Util.
 */
#include "app/core/TestManager.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// A font whose presence on the phone marks the USB-charge item as passed.
constexpr std::string_view kUsbChargeMarkerFont = "Brellis";

// Makes a fresh item from a catalogue row. The row's key serves as both the JSON key and the
// storage key, and the title is translated only when the row asks for it. The item starts active
// with result 0, untested.
BaseTestItemPtr makeItem(const TestItemSpec& spec)
{
    auto item = std::make_shared<BaseTestItem>();
    item->setAppTestId(spec.id);
    item->setJsonKey(std::string(spec.key));
    item->setStorageKey(std::string(spec.key));
    item->setTitle(spec.localizedTitle ? localizedText(spec.title) : std::string(spec.title));
    item->setSmallIcon(std::string(spec.icon));
    item->setTestControllerClazz(std::string(spec.clazz));
    item->setTestType(spec.type);
    item->setTestResult(0);
    item->setIsActive(true);
    return item;
}

} // namespace

TestManager::TestManager() { initTestItemArray(); }

std::span<const TestItemSpec> TestManager::catalogue()
{
    using C = TestItemSpec::Condition;
    // A static array, so the returned span stays valid for the whole process. Two rows share id
    // 0x800000, but their conditions exclude each other, so a built catalogue holds at most one of
    // them.
    static constexpr TestItemSpec kCatalogue[] = {
        {0x100000, "Compass", "指南针", true, "e91b", "CompassTestService", 1},
        {0x8000, "GPS", "GPS", false, "e91c", "GpsTestService", 1},
        {0x4000, "Bluetooth", "蓝牙", true, "e90e", "BlueToothTestService", 1},
        {0x2000, "WIFI", "WIFI", false, "e916", "WifiTestService", 1},
        {0x400000, "MOBILE_NETWORK", "移动网络", true, "e91b", "CellularTestService", 1},
        {0x20000, "FrontMic", "前置麦克风", true, "e912", "ZQMicFrontService", 1},
        {0x1000000, "BackMic", "后置麦克风", true, "e912", "ZQMicBackService", 1},
        {0x80, "MicAndSpeaker", "麦克风和喇叭", true, "e912", "MicTestService", 1},
        {0x10000, "Telephony", "SIM卡检测", true, "e919", "SimTestService", 1},
        {0x400, "Vibrator", "震动功能", true, "e914", "VibratorViewController", 2},
        {0x1000, "PSensor", "距离传感器", true, "e913", "PSensorTestViewController", 2},
        {0x1, "TouchScreen", "触摸功能", true, "e911", "TouchScreenTestViewController", 2},
        {0x2000000, "FlashLightManual", "闪光灯功能", true, "e90b", "FlashlightViewController", 2},
        {0x20000000, "Recorder", "录音检测", true, "e906", "RecorderViewController", 2},
        {0x40000000, "HomeButton", "Home键检测", true, "e910", "ZQHomeButtonTestController", 2, C::NoFaceId},
        {0x800, "GSensor", "重力感应器", true, "e91d", "ZQGsensorViewController", 1},
        {0x200, "3DTouch", "3D Touch", false, "e914", "ZQ3DTouchViewController", 2},
        {0x4, "LightSensorStatus", "光线感应器", true, "e91d", "ZQLightSensorViewController", 1},
        {0x40, "FrontCamera", "前置摄像头", true, "e914", "FrontCameraTestViewController", 2},
        {0x20, "MainCamera", "主摄像头", true, "e914", "ZQCameraTestViewController", 2},
        {0x800000, "FaceId", "面容识别功能", true, "e91e", "TouchIdTestViewController", 2, C::FaceId},
        {0x800000, "TouchId", "指纹功能", true, "e918", "TouchIdTestViewController", 2, C::TouchId},
        {0x40000, "USBCharge", "充电功能", true, "e910", "ChargerTestViewController", 2},
        {23, "AutoSidekeys", "侧键", false, "e91a", "ZQSideKeyAutoTestViewController", 1},
        {22, "WarrantyStatus", "保修", false, "e910", "WarrantyTestService", 1},
        {24, "PressFeeling", "触感", true, "e910", "ZQPressFeelingViewController", 2},
        {21, "isiCloudLogOut", "iCloud是否退出", false, "e91a", "WarrantyTestService", 1},
    };
    return kCatalogue;
}

TestManager& TestManager::sharedInstance() { return host::AppEnvironment::current().singleton<TestManager>(); }

std::vector<BaseTestItemPtr> TestManager::testItemArray() const
{
    std::lock_guard lock(m_mutex);
    return m_testItemArray;
}

void TestManager::setTestItemArray(std::vector<BaseTestItemPtr> items)
{
    std::lock_guard lock(m_mutex);
    m_testItemArray = std::move(items);
}

void TestManager::initTestItemArray()
{
    // The biometric kind decides two rows: Face ID phones have no Home key and get the face item,
    // phones with usable Touch ID get the fingerprint item, phones with neither get the Home key only.
    const unsigned authType = Util::supportLocalAuthType();
    // Only an auth type of 0 counts as Face ID here. With any other value, hasBiometricItem rests
    // on Util::touchIdAvailable alone. Example: type 0 gives the face row and no Home key; another
    // type with Touch ID available gives the Home key and the fingerprint row.
    const bool faceId = authType == 0;
    const bool hasBiometricItem = faceId || Util::touchIdAvailable();

    std::vector<BaseTestItemPtr> items;
    items.reserve(catalogue().size());
    for (const auto& spec : catalogue()) {
        const bool wanted = spec.condition == TestItemSpec::Condition::Always ||
                            (spec.condition == TestItemSpec::Condition::NoFaceId && !faceId) ||
                            (spec.condition == TestItemSpec::Condition::FaceId && faceId) ||
                            (spec.condition == TestItemSpec::Condition::TouchId && !faceId && hasBiometricItem);
        if (!wanted)
            continue;
        items.push_back(makeItem(spec));
        // The sub-keys are attached by matching the row's key, so a renamed side-key row would get
        // none.
        if (spec.key == "AutoSidekeys")
            items.back()->setSubKeys(std::vector<std::string>{"PowerButton", "VolumeMute", "VolumeUp", "VolumeDown"});
    }

    // These are rebuilt with the catalogue, so their titles follow the chosen language too. They
    // reuse ids 0x40 and 0x20, but getTestItem searches only the catalogue and never returns them.
    std::vector<BaseTestItemPtr> unlisted{
        makeItem({0x40, "FrontCamera", "前置摄像头", true, "e912", "ZQFrontCameraAutoController", 1}),
        makeItem({0x20, "MainCamera", "后置摄像头", true, "e912", "ZQMainCameraAutoController", 1}),
        makeItem({3, "NFC", "苹果NFC检测", true, "e910", "ZQNFCTestController", 2}),
    };

    // Both lists are built before the lock is taken and swapped in together, so a reader never
    // sees the two lists from different rebuilds. Holders of earlier copies keep the old item
    // objects.
    std::lock_guard lock(m_mutex);
    m_testItemArray = std::move(items);
    m_unlistedItems = std::move(unlisted);
}

BaseTestItemPtr TestManager::getTestItem(std::int64_t appTestId) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& item : m_testItemArray)
        if (item->appTestId() == appTestId)
            return item;
    return nullptr;
}

std::optional<std::string> TestManager::getJsonKeyByClass(std::string_view className) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& item : m_testItemArray)
        if (item->testControllerClazz() && *item->testControllerClazz() == className)
            return item->jsonKey();
    return std::nullopt;
}

std::size_t TestManager::indexForTestItem(const BaseTestItem& item, const std::vector<BaseTestItemPtr>& items) const
{
    // Matches by id, not by object, so an item from an older rebuild still finds its counterpart.
    // Null elements are skipped. The result 0 comes both from a match at the front and from no
    // match at all.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->appTestId() == item.appTestId())
            return i;
    return 0;
}

bool TestManager::isAppHasTestOnce() const { return Util::boolValueForKey("app_has_test_once"); }

bool TestManager::isProductPropertyHasTestOnce() const { return Util::boolValueForKey("product_property_has_test_once"); }

bool TestManager::isImportantMistake(std::optional<std::string_view> text) const
{
    static constexpr std::string_view kImportant[] = {
        "型号", "存储容量", "颜色", "边框背板", "机身是否弯曲", "屏幕外观", "屏幕显示", "指纹功能",
        "iCloud是否注销", "登录账户", "购买渠道", "国内保修", "机身进水", "受潮状况", "维修拆机史",
    };
    // Any substring match counts, so a longer text that merely contains one of the names returns
    // true.
    if (Util::isEmpty(text))
        return false;
    return std::any_of(std::begin(kImportant), std::end(kImportant),
                       [&](std::string_view name) { return text->find(name) != std::string_view::npos; });
}

void TestManager::checkChargeWithUSB()
{
    auto fonts = host::device::Handset::current().fontNames();
    if (std::find(fonts.begin(), fonts.end(), kUsbChargeMarkerFont) == fonts.end())
        return;
    // Stored as type 1, the test's own verdict, even though no test ran.
    DataManager::sharedInstance().recordVerdict("USBCharge", kTestResultNormal, TestResultType::Test);
    LOG_INFO("TestedByFont");
}

nlohmann::json TestManager::reqGetSupportedTestItems() const
{
    nlohmann::json list = nlohmann::json::array();
    auto selected = DataManager::sharedInstance().getNeedTestItems();
    // No selection gives an empty array rather than null, so the station always receives a list.
    if (!selected)
        return list;
    const bool no3DTouch = !host::device::Handset::current().screen().forceTouch;
    // The station asks for this often, with a reply awaited: every result comes from one read of the
    // store rather than one decrypting read per item.
    std::vector<std::optional<std::string>> itemKeys;
    itemKeys.reserve(selected->size());
    for (const auto& item : *selected)
        itemKeys.push_back(item ? item->jsonKey() : std::nullopt);
    // Slot 0 holds the screen-broken value, and each item with a key adds one slot after it. The
    // loop reads stored by position, so it relies on one value per key in that order. Example:
    // items A with "GPS", a null, B without a key and C with "WIFI" ask for three keys. A reads
    // stored[1], the null and B take no slot, B reports 0, and C reads stored[2].
    std::vector<std::string_view> keys{"ScreenBrokenValue"};
    for (const auto& key : itemKeys)
        if (key)
            keys.push_back(*key);
    const auto stored = Util::deIntValuesForKeys(keys);
    // Only a stored value of 2 marks the screen broken. The touch-screen and 3D-Touch items are
    // then left out of the list.
    const bool screenBroken = stored[0] == 2;
    std::size_t next = 1;
    for (std::size_t i = 0; i < selected->size(); ++i) {
        const auto& item = (*selected)[i];
        // The code is read before the skips below, so next stays in step with the keys even for an
        // item that is then left out.
        const std::int32_t result = itemKeys[i] ? stored[next++] : 0;
        if (!item)
            continue;
        const std::int64_t id = item->appTestId();
        // Dropped on screens without force touch, whatever result is stored.
        if (id == kTestItemId3DTouch && no3DTouch)
            continue;
        if (screenBroken && (id == kTestItemIdTouchScreen || id == kTestItemId3DTouch))
            continue;
        // Built in place: an initializer list would copy each value once more.
        nlohmann::json entry(nlohmann::json::value_t::object);
        entry["itemId"] = id;
        entry["result"] = result;
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<BaseTestItemPtr> TestManager::unlistedTestItems() const
{
    std::lock_guard lock(m_mutex);
    return m_unlistedItems;
}
