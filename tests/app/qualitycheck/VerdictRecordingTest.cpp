// Every producer of a verdict stores it the same way: the code as an int under the item's key in the
// encrypted store, and the one entry of the item in the results list (its pictures kept, who decided
// and when updated), a station's verdict also among the station-notified results. The report, the
// item rows and the station read these; a second entry for one item would be sent twice.
#include "QualityCheckTestSupport.h"

#include "app/core/StationNotifications.h"
#include "app/core/TestManager.h"
#include "app/station/TestHeader.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/qualitycheck/ZQQualityCheckViewModel.h"
#include "host/foundation/NotificationCenter.h"
#include "tests/support/ScreenBench.h"

namespace qc_test {
namespace {

// Named like the application's flashlight screen: an untyped verdict is stored under the key of the
// catalogue item this class runs ("FlashLightManual").
class FlashlightViewController : public AppBaseViewController {
public:
    // The attached item's key ("SomethingElse") differs from the expected store key, so this id
    // and the class decide where the verdict lands.
    std::int64_t getTestItemId() const override { return 0x2000000; }
};

class FrontCameraScreen : public AppBaseViewController {
public:
    std::int64_t getTestItemId() const override { return 0x40; }
};

// Does nothing on start or stop; each path calls its verdict methods directly.
class IdleService : public BaseTestService {
public:
    void startTest() override {}
    void stopTest() override {}
};

constexpr const char* kSeedPicture = "https://oss.example/seed.jpg";

class VerdictRecordingTest : public QualityCheckTest {
protected:
    // Services, runs and station handlers made inside a path would be released when its lambda
    // returns, before the one-second advance lets their work finish; closeEverything drops them.
    std::vector<std::shared_ptr<host::Object>> keep;

    // One way of producing a verdict, with what it must leave in the store, the results list and
    // the station-notified results.
    struct Path {
        const char* name;
        std::string key;      // the item's key in the encrypted store
        std::string entryKey; // the code of its results-list entry
        TestResultCode code;
        TestResultType type;
        bool stampsLastCheck; // the untyped verdicts of the test bases
        std::function<void()> give;
    };

    // Each call obtains an idle service bound to an item with id 0 whose key and title are the
    // given key.
    std::shared_ptr<BaseTestService> service(const std::string& key)
    {
        auto s = BaseTestService::obtain<IdleService>();
        s->setTestItem(item(0, key, "IdleService", key));
        keep.push_back(s);
        return s;
    }

    template <class Screen>
    std::shared_ptr<Screen> visibleScreen(std::int64_t id, const std::string& key)
    {
        auto s = std::make_shared<Screen>();
        s->setTestItem(item(id, key, "Screen", key));
        nav = std::make_shared<host::ui::NavigationController>(s);
        window = testsupport::showInWindow(nav);
        window->layoutIfNeeded();
        testsupport::advanceInSteps(0.1);
        return s;
    }

    std::shared_ptr<ZQQCRobotViewModel> stationWithRun(std::vector<BaseTestItemPtr> items)
    {
        // Items are set before the run is created so the run and the handler loaded with it see
        // them.
        setItems(std::move(items));
        auto run = ZQQualityCheckViewModel::initWithNewFlow(true);
        auto handler = ZQQCRobotViewModel::initWith(nullptr);
        handler->loadCheckViewModel(run);
        keep.push_back(run);
        keep.push_back(handler);
        return handler;
    }

    static TestHeader header(std::int16_t command)
    {
        // The serial number is always 7; only the command varies by caller.
        TestHeader h;
        h.mCommandId = command;
        h.mSerialNo = 7;
        return h;
    }

    std::vector<Path> paths()
    {
        // Only the first path's list code ("Telephony.Status") differs from its store key; every
        // other path uses one key for both. Seeds use 9, which no path expects, so an unwritten
        // value shows.
        return {
            {"automatic service, untyped pass", "Telephony", "Telephony.Status", 1, TestResultType::Test, true,
             [&] { service("Telephony")->testPass(); }},
            {"automatic service, station failure", "WIFI", "WIFI", 2, TestResultType::Station, false,
             [&] { service("WIFI")->testFailedWithType(TestResultType::Station); }},
            {"automatic service, not supported", "Compass", "Compass", 3, TestResultType::Test, true,
             [&] { service("Compass")->testNotSupport(); }},
            {"test screen, untyped, under its class's key", "FlashLightManual", "FlashLightManual", 2,
             TestResultType::Test, true,
             [&] {
                 auto s = visibleScreen<FlashlightViewController>(0x2000000, "SomethingElse");
                 s->testFailed();
             }},
            {"test screen, operator", "FrontCamera", "FrontCamera", 11, TestResultType::Operator, false,
             [&] {
                 auto s = visibleScreen<FrontCameraScreen>(0x40, "FrontCamera");
                 s->testFailed(kTestResultBlurred, TestResultType::Operator);
             }},
            {"station verdict to the screen in front", "FrontCamera", "FrontCamera", 17, TestResultType::Station, false,
             [&] {
                 visibleScreen<FrontCameraScreen>(0x40, "FrontCamera");
                 // A station result 17 for item 0x40 while FrontCameraScreen is in front must be
                 // stored as 17 under FrontCamera with type Station.
                 host::NotificationCenter::defaultCenter().post(
                     kPCSendTestResultNotification, nullptr,
                     json{{std::string(kStationTestItemIdKey), 0x40}, {std::string(kStationTestResultKey), 17}});
             }},
            {"station result message", "WIFI", "WIFI", 5, TestResultType::Station, false,
             [&] {
                 auto handler = stationWithRun({item(0x2000, "WIFI", "WifiTestService", "WIFI")});
                 handler->processSendDataToAppReq(header(10003),
                                                  json{{"type", 5}, {"data", {{"itemId", 0x2000}, {"result", 5}}}}.dump());
             }},
            {"station camera result, stored as the phone's code", "MainCamera", "MainCamera", 11,
             TestResultType::Station, false,
             [&] {
                 auto handler = stationWithRun({item(0x20, "MainCamera", "ZQCameraTestViewController", "后置摄像头")});
                 // The station sends 12 for item 0x20, yet 11 is expected under MainCamera.
                 handler->processSendDataToAppReq(header(10003),
                                                  json{{"type", 5}, {"data", {{"itemId", 0x20}, {"result", 12}}}}.dump());
             }},
            {"station clear", "WIFI", "WIFI", 0, TestResultType::Station, false,
             [&] {
                 auto handler = stationWithRun({item(0x2000, "WIFI", "WifiTestService", "WIFI")});
                 // A clear for item 0x2000 must leave WIFI's single entry in place with value 0
                 // rather than remove it.
                 handler->processClearTestResultReq(header(10005), json{{"data", {{"itemIds", {0x2000}}}}}.dump());
             }},
            {"quality check passes a hidden item", "WarrantyStatus", "WarrantyStatus", 1, TestResultType::Test, false,
             [&] {
                 setItems({item(22, "WarrantyStatus", "FakeSilentService", "保修")});
                 auto run = ZQQualityCheckViewModel::initWithNewFlow(false);
                 keep.push_back(run);
                 // The silent service never answers, yet the run is expected to record a pass (1,
                 // type Test) for this item.
                 run->conntineCheck();
             }},
            {"quality check leaves out an item this build lacks", "GPS", "GPS", 3, TestResultType::Test, false,
             [&] {
                 setItems({item(0x80000, "GPS", "GpsTestService", "定位")});
                 auto run = ZQQualityCheckViewModel::initWithNewFlow(false);
                 keep.push_back(run);
                 // The current item is left out by its class name and must end with 3, the same
                 // code the not-supported path expects.
                 run->checkItemAt(0);
                 run->leaveOutCurrentItem("GpsTestService");
             }},
            {"coverage lookup's item result", "isiCloudLogOut", "isiCloudLogOut", 4, TestResultType::Test, false,
             [&] {
                 // Channel source and IMEI are set first, before the screen opens and looks
                 // coverage up.
                 setChannel({{"source", {"src-7"}}});
                 Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
                 // The screen looks coverage up only while the warranty item has no result.
                 Util::enSaveForKeyWithIntValue("WarrantyStatus", 0);
                 // The fixture's appCodes entry carries isiCloudLogOut with 4, which is the value
                 // the path expects to be stored.
                 setFixture("query/apple_coverage",
                            json{{"code", 200},
                                 {"data",
                                  {{"model", "iPhone 11"},
                                   {"coverage", "2024-05-01"},
                                   {"guaranteeInfo", 1},
                                   {"appCodes", {{{"appPropertyCode", "isiCloudLogOut"}, {"appPropertyValue", 4}}}}}}});
                 setItems({item(22, "WarrantyStatus", "FakeSilentService", "保修")});
                 open();
                 // The saved coverage info marks the lookup as answered, so waiting for it waits
                 // for the response to be handled.
                 ASSERT_TRUE(waitFor([&] { return Util::dicForKey("SorvinSurportInfo").has_value(); }));
             }},
            {"USB-charge marker font", "USBCharge", "USBCharge", 1, TestResultType::Test, false,
             [&] {
                 // With this font list installed, the USB-charge check is expected to record
                 // USBCharge as 1.
                 auto applied = host::device::Handset::current().apply(json{{"fonts", {"PingFangSC-Regular", "Brellis"}}});
                 ASSERT_TRUE(applied.ok());
                 TestManager::sharedInstance().checkChargeWithUSB();
             }},
        };
    }

    // No screens, services or runs from the case before.
    void closeEverything()
    {
        if (window)
            window->setHidden(true);
        window.reset();
        nav.reset();
        screen.reset();
        keep.clear();
        // Released screens and services may still have queued work; draining it keeps it out of
        // the next path.
        env.runUntilIdle();
    }
    // A fresh inspection record as well: nothing stored, no caches.
    void forgetEverything()
    {
        closeEverything();
        auto& data = DataManager::sharedInstance();
        data.clearAppCodeResults();
        data.clearAIResults();
        Util::removeValueForKey("SorvinSurportInfo");
        // Stored as an empty string so the last-check comparison in expectRecorded starts from
        // false.
        Util::enSaveForKeyWithStringValue("last_check_time", "");
    }

    // The results list as stored (not the cache): what the report and a restart read.
    static json storedList()
    {
        // A missing or empty stored list reads as an empty array, not a parse failure.
        auto text = Util::stringValueForKey(kAppCodeResultsKey).value_or("");
        return text.empty() ? json::array() : json::parse(text);
    }
    static std::vector<json> entriesOf(const json& list, const std::string& code)
    {
        std::vector<json> found;
        for (const auto& entry : list)
            if (entry.value("appPricePropertyCode", "") == code)
                found.push_back(entry);
        return found;
    }

    void expectRecorded(const Path& path)
    {
        EXPECT_EQ(Util::deIntValueForKey(path.key), path.code) << "the item's code in the encrypted store";
        const auto list = storedList();
        const auto entries = entriesOf(list, path.entryKey);
        ASSERT_EQ(entries.size(), 1u) << list.dump();
        EXPECT_EQ(entries[0]["appPricePropertyValue"], path.code);
        EXPECT_EQ(entries[0]["type"], static_cast<int>(path.type));
        EXPECT_EQ(entries[0]["url"], "");
        // Only station verdicts must appear here, keyed by the list code; any other type must
        // leave that key absent.
        auto noti = DataManager::sharedInstance().aiRobotNotiResults();
        if (path.type == TestResultType::Station)
            EXPECT_EQ(noti.value(path.entryKey, -1), path.code) << noti.dump();
        else
            EXPECT_FALSE(noti.contains(path.entryKey)) << noti.dump();
        // Any non-empty last-check time counts as stamped and is compared with the path's flag.
        EXPECT_EQ(!Util::deStringValueForKey("last_check_time").value_or("").empty(), path.stampsLastCheck);
    }
};

TEST_F(VerdictRecordingTest, EveryPathUpdatesTheItemsOneEntryAndKeepsItsPictures)
{
    for (const auto& path : paths()) {
        SCOPED_TRACE(path.name);
        forgetEverything();
        // As a restart finds it: an earlier verdict of the item with its picture, and another item's.
        const json seeded = json::array(
            {{{"appPricePropertyCode", "Bluetooth"}, {"appPricePropertyValue", 1}, {"url", ""}, {"type", 1},
              {"resources", json::array()}, {"inspectionDt", 1000.0}},
             {{"appPricePropertyCode", path.entryKey}, {"appPricePropertyValue", 9}, {"url", ""}, {"type", 2},
              {"resources", {{{"description", path.entryKey}, {"resourceType", 1}, {"resourceUrl", kSeedPicture}}}},
              {"inspectionDt", 1000.0}}});
        // The list goes in through the plain store and the item's code through the encrypted one,
        // as they are read back.
        Util::saveForKeyWithStringValue(kAppCodeResultsKey, seeded.dump());
        Util::enSaveForKeyWithIntValue(path.key, 9);

        path.give();
        testsupport::advanceInSteps(1.0);

        expectRecorded(path);
        const auto list = storedList();
        // Two entries prove the item was updated where it stood, not appended after the other
        // item's entry.
        ASSERT_EQ(list.size(), 2u) << list.dump();
        EXPECT_EQ(list[0], seeded[0]) << "another item's entry is left alone";
        const auto& entry = list[1];
        EXPECT_EQ(entry["appPricePropertyCode"], path.entryKey) << "updated in its place";
        EXPECT_EQ(entry["resources"], seeded[1]["resources"]) << "its picture stays";
        // Seeded at 1000.0, so any later time shows the entry was touched.
        EXPECT_GT(entry["inspectionDt"].get<double>(), 1000.0) << "the time of the change";
    }
}

TEST_F(VerdictRecordingTest, EveryPathGivenTwiceLeavesOneNewEntry)
{
    for (const auto& path : paths()) {
        SCOPED_TRACE(path.name);
        forgetEverything();
        path.give();
        testsupport::advanceInSteps(1.0);
        closeEverything();
        // Without this the second open would skip the lookup and the second give would record
        // nothing new.
        Util::removeValueForKey("SorvinSurportInfo"); // the screen looks coverage up once
        path.give();
        testsupport::advanceInSteps(1.0);

        expectRecorded(path);
        const auto list = storedList();
        // A second verdict for the same item must replace the first, leaving one entry with no
        // pictures since none were seeded.
        ASSERT_EQ(list.size(), 1u) << list.dump();
        EXPECT_EQ(list[0]["resources"], json::array());
        // The cache agrees with what is stored.
        ASSERT_EQ(DataManager::sharedInstance().appCodeResults().size(), 1u);
        // Reads the cache by store key, so for Telephony it asks for "Telephony", not the list
        // code.
        EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey(path.key), path.code);
    }
}

} // namespace
} // namespace qc_test
