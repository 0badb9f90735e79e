/*
 * Tests the analytics wrapper against the stub collection endpoint. SetUp fixes the wall clock,
 * channel and app id, then starts analytics with the base properties; tracked events are then
 * posted to /trace/log/. received reads the stub's unfaulted posts, parses each body as a JSON
 * array of events and drops the start-up events unless all is asked for. waitForEvents runs the
 * environment until enough events arrived and the client's queue is empty and idle. Durations are
 * measured by advancing the environment's clock, and a failed post is checked to be sent again
 * later.
 */
#include "tests/support/StubTest.h"

#include "app/core/BaseTestItem.h"
#include "app/core/DataManager.h"
#include "app/telemetry/ZQAnalyticsClient.h"
#include "app/telemetry/TelemetrySeams.h"
#include "app/telemetry/ZQSensorManager.h"
#include "app/telemetry/ZQTelemetrySettings.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

class SensorManagerTest : public testsupport::StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        env.clock().setWallTime(host::Clock::WallTime(std::chrono::seconds(1688198950)));
        DataManager::sharedInstance().setVersionInfo(json{{"channelNameEn", "Demo"}});
        Util::enSaveForKeyWithStringValue("ZQ_AppId", "201007");
        // These four properties are carried by every later event. Start-up also sends AppInstall
        // and AppStart, which received leaves out by default.
        ZQSensorManager::startAnalytics(json{{"app_name", "vel_tra"}, {"platform", "ios"}, {"app_channel", "Demo"}, {"user_key", "0"}}, nullptr);
    }

    // The events the collection received, in order (the start-up's own events left out).
    std::vector<json> received(bool all = false)
    {
        std::vector<json> events;
        // Posts the stub answered with a fault are skipped, so an event counts only once a post
        // carrying it went through.
        for (const auto& entry : server->requestLog().entries("/trace/log/", "POST"))
            if (entry.fault.empty())
            for (const auto& event : json::parse(entry.body))
                if (all || (event["event"] != "AppInstall" && event["event"] != "AppStart"))
                    events.push_back(event);
        return events;
    }

    std::vector<json> waitForEvents(std::size_t count)
    {
        auto& client = ZQAnalyticsClient::sharedInstance();
        // Waiting for an empty, idle queue as well as the count means no post is still in flight
        // when the events are read.
        env.runUntil([&] { return received().size() >= count && client.queuedCount() == 0 && !client.isFlushing(); },
                     host::Seconds(30));
        return received();
    }

    static std::shared_ptr<BaseTestItem> item(const std::string& key)
    {
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(key);
        return item;
    }

    // properties_ext arrives as a JSON-encoded string inside properties, so it is parsed a second
    // time.
    static json ext(const json& event) { return json::parse(event["properties"]["properties_ext"].get<std::string>()); }

    ZQSensorManager& sensors() { return ZQSensorManager::shareManager(); }
};

TEST_F(SensorManagerTest, StartupRegistersTheClientAndTheUsageEvents)
{
    auto all = [&] {
        env.runUntil([&] { return received(true).size() >= 2; }, host::Seconds(30));
        return received(true);
    }();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0]["event"], "AppInstall");
    EXPECT_EQ(all[0]["properties"],
              (json{{"app_name", "vel_tra"}, {"platform", "ios"}, {"app_channel", "Demo"}, {"user_key", "0"}}));
    EXPECT_EQ(ZQAnalyticsClient::sharedInstance().autoTrackMask(), 15u);
    EXPECT_EQ(ZQAnalyticsClient::sharedInstance().options().serverURL, server->url() + "/trace/log/");

    // DataManager's once-per-install count goes through the wrapper as event number 0, once the
    // telemetry is installed as the inspection record's usage events.
    installTelemetrySeams();
    DataManager::calculateNumberOfUsers();
    auto events = waitForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "");
    EXPECT_EQ(ext(events[0]), (json{{"channel", "Demo"}}));
}

TEST_F(SensorManagerTest, EveryEventCarriesTheBaseProperties)
{
    sensors().trackEventWithName(std::string("hitNoCapture"), json{{"channel", "Demo"}, {"imei", "unknown"}, {"sn", "unknown"}});
    sensors().track(1, json{{"reportNo", "R1"}});
    // A null property set gives an event with no properties_ext at all, as checked below.
    sensors().track(7, std::nullopt);
    sensors().trackImei("356789012345678");
    sensors().trackQuestionArray(json{{"q1", "a"}});
    auto events = waitForEvents(5);
    ASSERT_EQ(events.size(), 5u);
    for (const auto& event : events) {
        SCOPED_TRACE(event.dump());
        const auto& p = event["properties"];
        EXPECT_EQ(p["platform"], "ios");
        EXPECT_EQ(p["user_key"], "0");
        EXPECT_EQ(p["app_name"], "vel_tra");
        EXPECT_EQ(p["app_channel"], "Demo");
        EXPECT_EQ(p["app_id"], "201007");
    }
    EXPECT_EQ(events[0]["event"], "hitNoCapture");
    EXPECT_EQ(ext(events[0])["imei"], "unknown");
    EXPECT_EQ(events[1]["event"], "checker_over");
    EXPECT_EQ(events[2]["event"], "");
    EXPECT_FALSE(events[2]["properties"].contains("properties_ext"));
    EXPECT_EQ(events[3]["event"], "CustomDefined");
    // trackImei sends CustomDefined with the imei as a two-element array, the number then an empty
    // string, and keys spelled as shown.
    EXPECT_EQ(ext(events[3]), (json{{"evnet_type", "normal"}, {"sensors_event_name", "post_imei"},
                                    {"imei", json::array({"356789012345678", ""})}}));
    EXPECT_EQ(ext(events[4]), (json{{"q1", "a"}}));
}

TEST_F(SensorManagerTest, ItemDurations)
{
    auto wifi = item("wifi");
    sensors().uploadRecord(wifi); // never started: nothing
    sensors().recordBeginTime(wifi);
    env.advance(host::Seconds(2.5));
    sensors().uploadRecord(wifi);
    env.advance(host::Seconds(1));
    sensors().uploadRecord(wifi); // same start, larger duration
    sensors().recordBeginTime(std::make_shared<host::Object>()); // not an item: remembered nowhere
    auto events = waitForEvents(2);
    ASSERT_EQ(events.size(), 2u);
    // 2.5 s advanced gives 2500 ms. Uploading does not clear the start, so the second upload at
    // 3.5 s gives 3500, and only the wifi key is remembered.
    EXPECT_EQ(ext(events[0]), (json{{"check_gap_time", 2500}, {"sensors_click_name", "wifi"}, {"event_type", "click"}}));
    EXPECT_EQ(ext(events[1])["check_gap_time"], 3500);
    EXPECT_EQ(sensors().beginTimeDict().size(), 1u);
}

TEST_F(SensorManagerTest, InspectionDuration)
{
    sensors().recordBeginTime(item("wifi"));
    sensors().uploadTotalRecord(); // no total start: nothing, item starts kept
    EXPECT_EQ(sensors().beginTimeDict().count("wifi"), 1u);

    sensors().recordTotalBeginTime();
    EXPECT_TRUE(sensors().isShouldUploadDuration());
    env.advance(host::Seconds(61));
    sensors().uploadTotalRecord();
    // A completed total upload clears every item start but leaves isShouldUploadDuration set; 61 s
    // is reported as 61000 ms.
    EXPECT_TRUE(sensors().beginTimeDict().empty());
    EXPECT_TRUE(sensors().isShouldUploadDuration());
    auto events = waitForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(ext(events[0]), (json{{"event_type", "click"}, {"check_all_time", 61000}, {"sensors_click_name", "生成报告"}}));
}

TEST_F(SensorManagerTest, FailedPostsAreKeptForTheNextFlush)
{
    auto& client = ZQAnalyticsClient::sharedInstance();
    ASSERT_TRUE(env.runUntil([&] { return client.queuedCount() == 0 && !client.isFlushing() && received(true).size() >= 2; },
                             host::Seconds(30)));
    // The next post to /trace/log/ gets a 503, so the first imei event stays queued (queuedCount
    // 1).
    addFault("POST", "/trace/log/", stub::Fault::Kind::Status, 503, nullptr, 0, 1);
    sensors().trackImei("1");
    ASSERT_TRUE(env.runUntil([&] { return client.queuedCount() == 1 && !client.isFlushing(); }, host::Seconds(30)));
    EXPECT_EQ(server->requestLog().entries("/trace/log/", "POST").back().fault.empty(), false);
    sensors().trackImei("2");
    auto events = waitForEvents(2);
    ASSERT_EQ(events.size(), 2u);
    // Once the second event is sent, both arrive in tracking order, the earlier failed one first.
    EXPECT_EQ(ext(events[0])["imei"][0], "1");
    EXPECT_EQ(ext(events[1])["imei"][0], "2");
}

} // namespace
