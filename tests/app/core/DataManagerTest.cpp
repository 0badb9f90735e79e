/*
 * Exercises the DataManager singleton inside a scoped app environment: recorded app-code results,
 * AI result dictionaries, the selected test items, version information, the resets, coverage and
 * activation-lock readers, network addresses and the JSON helpers. Each test gets a fresh
 * environment through the fixture, and restart() drops the singleton so that the next data() call
 * builds an instance that has to reload from storage, which is how persistence is checked. Most
 * tests compare DataManager's accessors with the raw stored keys read through Util, so memory and
 * storage are checked against each other. Table-driven cases name their failing row with
 * SCOPED_TRACE.
 */
#include "app/core/DataManager.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/core/ZQChannelParams.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/UserDefaults.h"
#include "tests/app/SeamFakes.h"
#include "tests/app/core/CoreTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

class DataManagerTest : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so env already exists and the settings
    // store is created inside this test's environment, before any test body touches Util.
    DataManagerTest() { Util::createSettingsStoreIfAbsent(); }
    // Tests re-fetch through here after restart() instead of keeping a reference across it, so
    // they always reach the instance that reloaded from storage.
    DataManager& data() { return DataManager::sharedInstance(); }
    // What a restart sees: a new instance reading storage.
    void restart() { env.env().resetSingleton<DataManager>(); }
    json storedList() const
    {
        // Reads the raw stored text rather than going through DataManager, so tests can see what
        // was actually written.
        auto text = Util::stringValueForKey(kAppCodeResultsKey);
        // Parsing with exceptions turned off makes malformed text a discarded value instead of a
        // throw, and a missing key gives null; either way an is_array() check on the result fails.
        return text ? json::parse(*text, nullptr, false) : json();
    }

    // Supplies the clock that tests advance and the resetSingleton used by restart().
    host::ScopedAppEnvironment env;
};

TEST_F(DataManagerTest, RecordingCreatesThenUpdatesOneEntryPerKey)
{
    data().saveAppCodeResult(2, "Telephony", TestResultType::Test);
    // Moving the clock between the two saves lets the inspectionDt check below show that the
    // timestamp comes from the update, not from the creation.
    env.advance(host::Seconds(5));
    // Same key again, so the existing entry is overwritten in place: its value becomes 1 and its
    // type becomes 2 (the stored form of Operator, where Test is stored as 1).
    data().saveAppCodeResult(1, "Telephony", TestResultType::Operator);
    ASSERT_EQ(data().appCodeResults().size(), 1u);
    const auto& entry = *data().appCodeResults()[0];
    // The short key "Telephony" is stored under the code "Telephony.Status", and the lookups below
    // accept either name.
    EXPECT_EQ(entry.appPricePropertyCode(), "Telephony.Status");
    EXPECT_EQ(entry.appPricePropertyValue(), 1);
    EXPECT_EQ(entry.type(), 2);
    EXPECT_EQ(entry.url(), "");
    EXPECT_TRUE(entry.resources().empty());
    // Milliseconds since 1970, rounded, at the time of the second save.
    EXPECT_DOUBLE_EQ(entry.inspectionDt(), std::round(env.env().clock().secondsSince1970() * 1000));
    EXPECT_EQ(data().getAppcodeResultForKey("Telephony"), 1);
    EXPECT_EQ(data().getAppcodeResultForKey("Telephony.Status"), 1);
    // A key with no entry reads 0, so 0 cannot tell "never recorded" apart from a recorded 0.
    EXPECT_EQ(data().getAppcodeResultForKey("WIFI"), 0);

    // Stored at once, as the server's field names, and read back after a restart.
    json stored = storedList();
    // Checked before any restart, which shows the list is written at save time.
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["appPricePropertyCode"], "Telephony.Status");
    EXPECT_EQ(stored[0]["appPricePropertyValue"], 1);
    // An entry without resources is stored as an empty array, not left out.
    EXPECT_EQ(stored[0]["resources"], json::array());
    restart();
    // The new instance finds the entry only by reloading the stored list.
    EXPECT_EQ(data().getAppcodeResultForKey("Telephony"), 1);
}

TEST_F(DataManagerTest, UpdatingKeepsResourcesAndUrl)
{
    data().saveAppCodeResult(1, "HomeButton", TestResultType::Test);
    // Adds a resource whose description is the app code and whose URL is the screenshot URL.
    data().updateScreenshotWithAppCode("HomeButton", "https://oss/x.jpg", 1);
    // Re-saving with a different type and value must keep the resource and URL already attached to
    // the entry.
    data().saveAppCodeResult(2, "HomeButton", TestResultType::Station);
    restart();
    auto entry = data().getAppcodeResultModelForKey("HomeButton");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->appPricePropertyValue(), 2);
    ASSERT_EQ(entry->resources().size(), 1u);
    EXPECT_EQ(entry->resources()[0]->aDescription(), "HomeButton");
    EXPECT_EQ(entry->resources()[0]->resourceUrl(), "https://oss/x.jpg");
    // The stored field is named "description", while the accessor is aDescription().
    EXPECT_EQ(storedList()[0]["resources"][0]["description"], "HomeButton");

    // A key with no entry is left without one; resources never create entries.
    data().updateResourceWithAppCode("WIFI", {std::make_shared<AppCodeResource>()});
    EXPECT_FALSE(data().getAppcodeResultModelForKey("WIFI")) << "no entry is created";
    // An empty list leaves the existing resources alone, so the count stays at 1.
    data().updateResourceWithAppCode("HomeButton", {});
    EXPECT_EQ(data().getAppcodeResultModelForKey("HomeButton")->resources().size(), 1u);
}

TEST_F(DataManagerTest, TelephonyMappingAppliesToEveryOperation)
{
    // The Station type also feeds the robot-detect checks below, which accept either the short or
    // the stored name.
    data().saveAppCodeResult(2, "Telephony", TestResultType::Station);
    EXPECT_TRUE(data().isRobotDetect("Telephony"));
    EXPECT_TRUE(data().isRobotDetect("Telephony.Status"));

    // Operations by the short name are mapped to the "Telephony.Status" entry, including
    // screenshots and clearing.
    data().updateScreenshotWithAppCode("Telephony", "https://oss/sim.jpg", 1);
    EXPECT_EQ(data().getAppcodeResultModelForKey("Telephony")->resources().size(), 1u);

    data().clearAppCodeResultWithKeys({"Telephony"});
    EXPECT_FALSE(data().getAppcodeResultModelForKey("Telephony"));
}

TEST_F(DataManagerTest, StationResultsAreCopiedToTheNotifiedDictionary)
{
    struct Case {
        TestResultType type;
        bool copied;
    };
    // Only the Station type copies the value into the notified dictionary and its stored key; Test
    // and Operator copy nothing.
    for (const auto& c : {Case{TestResultType::Test, false}, Case{TestResultType::Operator, false},
                          Case{TestResultType::Station, true}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Cleared before every row so each row is judged on its own, whatever the order of the
        // rows.
        data().clearAIResults();
        data().saveAppCodeResult(7, "Telephony", c.type);
        EXPECT_EQ(data().aiRobotNotiResults().contains("Telephony.Status"), c.copied);
        EXPECT_EQ(Util::dicForKey(kAiRobotNotiResultsKey).has_value(), c.copied);
    }
    // WIFI was never recorded, so it is not robot-detected.
    EXPECT_FALSE(data().isRobotDetect("WIFI"));
}

TEST_F(DataManagerTest, AiResultsMergeWithLaterDictionariesWinning)
{
    // Each call merges one key into the result dictionary and later calls win per key: Bluetooth
    // gets 1 and then 2, WIFI gets 3 and then 4. The first argument varies but does not appear in
    // the result.
    data().saveAiResults(1, 1, "Bluetooth");
    data().saveAiResults(2, 2, "Bluetooth");
    data().saveAiResults(1, 3, "WIFI");
    data().saveAiResults(0, 4, "WIFI");
    EXPECT_EQ(data().aiResults(), (json{{"Bluetooth", 2}, {"WIFI", 4}}));
    restart();
    EXPECT_EQ(data().aiResults(), (json{{"Bluetooth", 2}, {"WIFI", 4}})) << "kept in user defaults";
    data().clearAIResults();
    EXPECT_EQ(data().aiResults(), json::object());
    // Clearing removes the stored key itself rather than storing an empty object.
    EXPECT_FALSE(Util::hasKeyInUserDefaults(kAiRobotDoneResultsKey));
}

TEST_F(DataManagerTest, ClearingResults)
{
    data().saveAppCodeResult(1, "HomeButton", TestResultType::Test);
    data().saveAppCodeResult(2, "WIFI", TestResultType::Test);
    data().clearAppCodeResultWithKeys({"HomeButton"});
    // Clearing by key rewrites the stored list without that entry and keeps the others.
    ASSERT_EQ(storedList().size(), 1u);
    EXPECT_EQ(storedList()[0]["appPricePropertyCode"], "WIFI");
    EXPECT_EQ(data().getAppcodeResultForKey("WIFI"), 2);
    EXPECT_FALSE(data().getAppcodeResultModelForKey("HomeButton"));

    data().clearAppCodeResults();
    // After a full clear the stored text is an empty string, not a missing key.
    EXPECT_EQ(Util::stringValueForKey(kAppCodeResultsKey), "");
    EXPECT_TRUE(data().appCodeResults().empty());
    data().clearAppCodeResultWithKeys({"WIFI"});
    EXPECT_EQ(Util::stringValueForKey(kAppCodeResultsKey), "") << "an empty stored list is not rewritten";
}

TEST_F(DataManagerTest, OneDamagedEntryDoesNotLoseTheList)
{
    // Three entries, where the middle one has a string value instead of a number.
    Util::saveForKeyWithStringValue(kAppCodeResultsKey,
        R"([{"appPricePropertyCode":"WIFI","appPricePropertyValue":1,"url":"","type":1,"resources":[],"inspectionDt":1},)"
        R"({"appPricePropertyCode":"GPS","appPricePropertyValue":"broken","url":"","type":1,"resources":[],"inspectionDt":1},)"
        R"({"appPricePropertyCode":"Compass","appPricePropertyValue":2,"url":"","type":3,"resources":[],"inspectionDt":1}])");
    // Created before the first data() call, so the log output of the instance that loads this list
    // is captured.
    core_test::LogCapture log;
    ASSERT_EQ(data().appCodeResults().size(), 2u);
    EXPECT_EQ(data().getAppcodeResultForKey("WIFI"), 1);
    EXPECT_EQ(data().getAppcodeResultForKey("Compass"), 2);
    // The damaged entry is reported by its zero-based position and skipped, and the other two are
    // kept.
    EXPECT_TRUE(log.contains("element 1")) << log.text();

    // Text that is not a list at all reads as an empty list, which the next result replaces.
    Util::saveForKeyWithStringValue(kAppCodeResultsKey, "{garbage");
    restart();
    EXPECT_TRUE(data().appCodeResults().empty());
    data().saveAppCodeResult(1, "GPS", TestResultType::Test);
    // The save writes a fresh one-entry list over the unreadable text.
    EXPECT_EQ(storedList().size(), 1u);
}

TEST_F(DataManagerTest, AppCodeInfoIsTheListAsDictionaries)
{
    // With nothing recorded the answer is an empty array, not an empty optional.
    EXPECT_EQ(data().getAppCodeInfo(), json::array());
    data().saveAppCodeResult(1, "WIFI", TestResultType::Test);
    auto info = data().getAppCodeInfo();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->size(), 1u);
    EXPECT_EQ((*info)[0]["appPricePropertyCode"], "WIFI");
    EXPECT_EQ((*info)[0]["type"], 1);
}

TEST_F(DataManagerTest, SelectedItemsSurviveARestartAndResetDataEmptiesOnlyMemory)
{
    // Before anything is set, the answer holds an empty list rather than nothing, so dereferencing
    // it is fine.
    EXPECT_EQ(data().getNeedTestItems()->size(), 0u);
    auto& registry = TestManager::sharedInstance();
    data().setNeedTestItems(std::vector<BaseTestItemPtr>{registry.getTestItem(0x2000), registry.getTestItem(23)});
    restart();
    auto items = data().getNeedTestItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    // Items come back in the order they were saved, rebuilt from the stored ids through the
    // registry.
    EXPECT_EQ((*items)[0]->jsonKey(), "WIFI");
    EXPECT_EQ((*items)[1]->subKeys()->size(), 4u);

    data().resetData();
    EXPECT_TRUE(data().getNeedTestItems()->empty());
    // resetData empties only the in-memory list; the stored selection still has both items.
    EXPECT_EQ(Util::deArrayForKey(kNeedTestItemsKey).size(), 2u);

    data().setNeedTestItems(std::nullopt);
    // Setting nothing stores an empty array instead of removing the key.
    EXPECT_EQ(Util::deArrayForKey(kNeedTestItemsKey), json::array());

    // A stored item whose id is not a number.
    Util::enSaveForKeyWithArray(kNeedTestItemsKey, json::array({{{"appTestId", "not a number"}}}));
    restart();
    // Made after restart() but before the next data() call, so the failed decode of the new
    // instance is captured.
    core_test::LogCapture log;
    // A list that fails to decode gives no value at all, which differs from the empty list of a
    // reset.
    EXPECT_FALSE(data().getNeedTestItems().has_value());
    EXPECT_TRUE(log.contains("mTestItems jsonError"));
}

TEST_F(DataManagerTest, ChannelSwitchesFromTheVersionInformation)
{
    // Channel switches are lists of strings; the list parameters keep their strings in the given
    // order.
    data().setVersionInfo(json{{"channelNameEn", "Demo"},
                               {"channelParameters",
                                {{"hasTarvoEntry", {"1"}},
                                 {"isBlockBySIM", {"0"}},
                                 {"isQRCode", {"0", "1"}},
                                 {"TarvoExt", {"GPS", "WIFI"}},
                                 {"source", {"7"}}}}});
    // The model is decoded again from the stored dictionary by the new instance.
    restart();
    auto info = data().getVersionInfoModel();
    ASSERT_TRUE(info);
    EXPECT_EQ(data().getChannelName(), "Demo");
    const auto& params = info->channelParameters();
    ASSERT_TRUE(params);
    struct Case {
        const char* name;
        // A reference into the params held by info, so info has to stay alive for as long as cases
        // is used.
        const ZQChannelParams::Switch& value;
        bool on;
    };
    const Case cases[] = {
        {"hasTarvoEntry", params->hasTarvoEntry(), true},
        {"isBlockBySIM", params->isBlockBySIM(), false},
        {"isQRCode", params->isQRCode(), true},
        {"hasMirrorEntry (missing)", params->hasMirrorEntry(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZQChannelParams::isOn(c.value), c.on);
    }
    EXPECT_EQ(params->tarvoExt(), (std::vector<std::string>{"GPS", "WIFI"}));
    EXPECT_EQ(params->source(), (std::vector<std::string>{"7"}));

    // A dictionary that does not decode leaves no model but is still stored.
    core_test::LogCapture log;
    // A non-object where the switches belong makes decoding fail; the dictionary is still stored
    // and the failure is logged.
    data().setVersionInfo(json{{"channelParameters", "not an object"}});
    EXPECT_FALSE(data().getVersionInfoModel());
    EXPECT_TRUE(Util::dicForKey(kVersionParamsKey).has_value());
    EXPECT_TRUE(log.contains("zq_version_params set:"));
    // Setting nothing removes the stored key, and the channel name goes with it.
    data().setVersionInfo(std::nullopt);
    EXPECT_FALSE(Util::dicForKey(kVersionParamsKey).has_value());
    EXPECT_FALSE(data().getChannelName().has_value());
}

TEST_F(DataManagerTest, VersionTextByServerState)
{
    // The version text is the channel name, then the bundle's short and build versions in
    // parentheses with a suffix chosen by the stored server index, then a fixed tail.
    data().setVersionInfo(json{{"channelNameEn", "Demo"}});
    const std::string version = host::Bundle::main().shortVersion() + "_" + host::Bundle::main().buildVersion();
    struct Case {
        int state;
        std::string expected;
    };
    const Case cases[] = {
        {1, "Demo (" + version + ") 20230701"},
        {2, "Demo (" + version + "_uat) 20230701"},
        {3, "Demo (" + version + "_dev) 20230701"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The key name is used exactly as spelled; index 1 adds no suffix, 2 adds "_uat" and 3
        // adds "_dev".
        Util::enSaveForKeyWithIntValue("ZQ_Loacl_Server_Index", c.state);
        EXPECT_EQ(data().versionInfo(), c.expected);
    }
}

TEST_F(DataManagerTest, TestResultResetZeroesEveryItemAndTheLists)
{
    for (const auto& item : TestManager::sharedInstance().testItemArray())
        Util::enSaveForKeyWithIntValue(*item->storageKey(), 2);
    Util::enSaveForKeyWithIntValue("VolumeUp", 1);
    Util::saveForKeyWithBoolValue("is_interrupt", true);
    Util::saveForKeyWithBoolValue("is_interrupt_and_return_to_main", true);
    Util::saveForKeyWithStringValue("OSSMainCameraImageUrl", "https://oss/a.jpg");
    data().saveAppCodeResult(2, "WIFI", TestResultType::Station);

    // Zeroes every item value and "VolumeUp", clears "is_interrupt", removes the camera image URL
    // and empties both the result list and the AI results.
    data().clearTestResult();
    for (const auto& item : TestManager::sharedInstance().testItemArray())
        EXPECT_EQ(Util::deIntValueForKey(*item->storageKey()), 0) << *item->storageKey();
    EXPECT_EQ(Util::deIntValueForKey("VolumeUp"), 0);
    EXPECT_FALSE(Util::boolValueForKey("is_interrupt"));
    EXPECT_TRUE(Util::boolValueForKey("is_interrupt_and_return_to_main")) << "not part of the reset";
    EXPECT_FALSE(Util::hasKeyInUserDefaults("OSSMainCameraImageUrl"));
    EXPECT_TRUE(data().appCodeResults().empty());
    EXPECT_EQ(data().aiResults(), json::object());
}

TEST_F(DataManagerTest, DataResetForgetsTheInspectionButNotTheSelection)
{
    data().setNeedTestItems(std::vector<BaseTestItemPtr>{TestManager::sharedInstance().getTestItem(0x2000)});
    data().setVersionInfo(json{{"channelNameEn", "Demo"}});
    Util::enSaveForKeyWithStringValue("EmployeeNo", "E1");
    Util::saveForKeyWithObject("SorvinSurportInfo", json{{"capacity", "64GB"}});
    // Forgets the inspection: the employee number becomes empty, the support dictionary and
    // version model go, and only the in-memory selection is emptied.
    data().clearTestData();
    EXPECT_EQ(Util::deStringValueForKey("EmployeeNo"), "");
    EXPECT_EQ(Util::deIntValueForKey("product_id"), 0) << "INT64_MIN cut to 32 bits";
    EXPECT_FALSE(Util::dicForKey("SorvinSurportInfo"));
    EXPECT_FALSE(data().getVersionInfoModel());
    EXPECT_TRUE(data().getNeedTestItems()->empty());
    // The stored selection of one item is kept.
    EXPECT_EQ(Util::deArrayForKey(kNeedTestItemsKey).size(), 1u);
}

TEST_F(DataManagerTest, StationClear)
{
    // Both the stored item value and a recorded Test result hold 11 before the clear.
    Util::enSaveForKeyWithIntValue("MainCamera", 11);
    data().saveAppCodeResult(11, "MainCamera", TestResultType::Test);
    // With this id list the call returns false but still zeroes the stored value and rewrites the
    // entry as value 0 with type 3, which is also copied to the notified dictionary.
    EXPECT_FALSE(data().roboticClearTestResult({0x20, 999}));
    EXPECT_EQ(Util::deIntValueForKey("MainCamera"), 0);
    auto entry = data().getAppcodeResultModelForKey("MainCamera");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->appPricePropertyValue(), 0);
    EXPECT_EQ(entry->type(), 3);
    EXPECT_EQ(data().aiRobotNotiResults().value("MainCamera", -1), 0);
    // An empty list and this single id both return true.
    EXPECT_TRUE(data().roboticClearTestResult({}));
    EXPECT_TRUE(data().roboticClearTestResult({0x40}));
}

TEST_F(DataManagerTest, CoverageReaders)
{
    EXPECT_FALSE(data().getAppleCoverage());
    // Every reader answers no when the support dictionary is missing.
    EXPECT_FALSE(DataManager::hasGotSrvData());
    EXPECT_FALSE(DataManager::isRepairsExpired());
    Util::saveForKeyWithObject("SorvinSurportInfo", json::object());
    // Having got server data only needs the key to be stored, even as an empty dictionary.
    EXPECT_TRUE(DataManager::hasGotSrvData()) << "an empty dictionary counts";

    Util::saveForKeyWithObject("SorvinSurportInfo",
        json{{"coverage", "2024-05-01"}, {"daysLeft", 40}, {"appCodes", {{{"appPropertyValue", 7}}}}});
    EXPECT_EQ(data().getAppleCoverage(), "2024-05-01");
    EXPECT_EQ(data().getRepairsLeftDays(), 40);
    // Taken from the entry in the "appCodes" list.
    EXPECT_EQ(data().getRepairsAppValue(), 7);
    EXPECT_FALSE(DataManager::isRepairsExpired());
    Util::saveForKeyWithObject("SorvinSurportInfo", json{{"daysLeft", 30}});
    // 30 days left counts as expired, while 40 above does not.
    EXPECT_TRUE(DataManager::isRepairsExpired());
    Util::saveForKeyWithObject("SorvinSurportInfo", json{{"daysLeft", 300}, {"guaranteeInfo", 2}});
    // A "guaranteeInfo" of 2 marks it expired even with 300 days left.
    EXPECT_TRUE(DataManager::isRepairsExpired());

    struct Case {
        const char* what;
        json first;  // null: not stored
        json second;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"only the first", {{"repairsService", "ACTIVE"}, {"repairsEndDate", "2025-01-01"}}, nullptr, "2025-01-01"},
        {"only the first, unknown", {{"repairsService", "UNKNOWN"}, {"repairsEndDate", "2025-01-01"}}, nullptr, std::nullopt},
        {"only the second", nullptr, {{"repairsEndDate", "2024-01-01"}}, "2024-01-01"},
        {"both: the earlier", {{"repairsEndDate", "2025-01-01"}}, {{"repairsEndDate", "2024-06-01"}}, "2024-06-01"},
        {"both, one without a date", {{"repairsEndDate", "2025-01-01"}}, json::object(), std::nullopt},
        {"neither", nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Null rows are saved as nullopt, so that dictionary is not stored.
        Util::saveForKeyWithObject("SorvinSurportInfo", c.first.is_null() ? std::nullopt : std::optional<json>(c.first));
        Util::saveForKeyWithObject("SorvinSurportInfoAgain", c.second.is_null() ? std::nullopt : std::optional<json>(c.second));
        EXPECT_EQ(data().getSrvRepairs(), c.expected);
    }
}

TEST_F(DataManagerTest, ActivationLockAnswers)
{
    struct Case {
        const char* select; // nullptr: not answered
        const char* station;
        bool closed;
    };
    const Case cases[] = {
        {"YES", "OFF", false},
        {"NO", "ON", true},
        {nullptr, "OFF", true},
        {nullptr, "ON", false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.select ? c.select : "-") + "/" + (c.station ? c.station : "-"));
        Util::saveForKeyWithStringValue("activationLock-select", c.select ? std::optional<std::string_view>(c.select) : std::nullopt);
        Util::saveForKeyWithStringValue("activationLock", c.station ? std::optional<std::string_view>(c.station) : std::nullopt);
        EXPECT_EQ(DataManager::isIClouldClosed(), c.closed);
    }
}

TEST_F(DataManagerTest, Addresses)
{
    // Values come from the default handset profile of the scoped environment.
    EXPECT_EQ(data().localWiFiIPAddress(), "192.168.1.23") << "en0's IPv4 address; utun0 has only a link-local one";
    EXPECT_EQ(data().getGatewayIpForCurrentWiFi(), "192.168.1.1");

    // A profile without a gateway gives no gateway address at all.
    core_test::applyHandset({{"network", {{"gateway", nullptr}}}});
    EXPECT_FALSE(DataManager::getGatewayIPAddress().has_value());
    // A table that cannot be read gives the usual home-router address, so that the gateway ping starts.
    core_test::applyHandset({{"network", {{"gateway", "10.0.0.1"}, {"routingTableReadable", false}}}});
    EXPECT_EQ(DataManager::getGatewayIPAddress(), "192.168.0.1");
    // The Wi-Fi gateway reader gives the same fallback.
    EXPECT_EQ(data().getGatewayIpForCurrentWiFi(), "192.168.0.1");
}

TEST_F(DataManagerTest, FirstUseEventIsSentOnce)
{
    // The fake collects the events sent, as pairs of an event number and its parameters.
    auto analytics = testsupport::FakeUsageEvents::install();
    DataManager::calculateNumberOfUsers();
    // The second call finds the stored flag set by the first and sends nothing.
    DataManager::calculateNumberOfUsers();
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].first, 0);
    // No version information was set in this test, and the channel is sent as "unknown".
    EXPECT_EQ(analytics->events[0].second, (json{{"channel", "unknown"}}));
    EXPECT_TRUE(Util::boolValueForKey("ZQCalculateNumberOfUsers_key"));
}

TEST_F(DataManagerTest, JsonHelpers)
{
    EXPECT_EQ(DataManager::objectToJson(json{{"a", 1}}), R"({"a":1})");
    // A null value gives nothing rather than the text "null".
    EXPECT_FALSE(DataManager::objectToJson(nullptr));
    // A string that is not valid UTF-8 cannot be dumped and gives nothing.
    EXPECT_FALSE(DataManager::objectToJson(json("\xff\xfe")));
    EXPECT_EQ(DataManager::jsonToObject("[1,2]"), json({1, 2}));
    // Truncated text gives nothing instead of throwing.
    EXPECT_FALSE(DataManager::jsonToObject("[1,"));
    EXPECT_EQ(DataManager::delayOfNeedful().count(), 0.0);
}

} // namespace
