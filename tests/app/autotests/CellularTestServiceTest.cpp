/*
 * Tests the cellular data check against a loopback stub server that serves the gateway, search and
 * shop paths and also collects analytics uploads. The fixture points the bundle's search and shop
 * site settings at the stub, stores the identity values and channel, and starts analytics so that
 * failure events reach the stub's request log. Tests shape the handset (Wi-Fi, SIM, data paths,
 * ICMP answers), add faults per path, start the service and wait in real time for the first
 * verdict. They then count requests per path and read the "hitCellularFail" events back out of the
 * uploaded batches. As the table test shows, the search site is asked only after the gateway
 * fails, and the shop site only after the search site fails.
 */
#include "AutoTestSupport.h"

#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/autotests/CellularTestService.h"
#include "app/request/VeltraServerConfig.h"
#include "app/telemetry/ZQAnalyticsClient.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/foundation/Bundle.h"
#include "host/ui/HUD.h"
#include "tests/support/BusinessStub.h"

using namespace autotest;
using nlohmann::json;

namespace {

constexpr std::int64_t kCellularId = 0x400000;
// Paths on the stub that fail() breaks and requests() counts; the two site paths are appended to
// the stub's URL to form the bundle's site settings.
const std::string kGatewayPath = "/opt-app-service/cms/othersetting";
const std::string kSearchPath = "/public-site/search/";
const std::string kShopPath = "/public-site/shop/";

// On cellular data with a SIM (the default profile's carrier), Wi-Fi off.
json onCellular() { return {{"wifi", {{"enabled", false}}}}; }

class CellularTestServiceTest : public AutoTestBench {
protected:
    CellularTestServiceTest()
    {
        // The stub must be serving before its URL is read for the site settings; the channel
        // "Demo" set here is the one checked in the failure events.
        EXPECT_TRUE(testsupport::serveBusiness(server));
        auto& bundle = host::Bundle::main();
        bundle.overrideSetting(kCellularSearchSiteURLSetting, server.url() + kSearchPath);
        bundle.overrideSetting(kCellularShopSiteURLSetting, server.url() + kShopPath);
        DataManager::sharedInstance().setVersionInfo(json{{"channelNameEn", "Demo"}});
        Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
        Util::enSaveForKeyWithStringValue("SERIAL", "F2LXK0ABCDEF");
        Util::enSaveForKeyWithStringValue("ZQ_AppId", "201007");
        ZQSensorManager::startAnalytics(json{{"app_name", "vel_tra"}, {"platform", "ios"}, {"app_channel", "Demo"}, {"user_key", "0"}}, nullptr);
    }
    ~CellularTestServiceTest() override { server.stop(); }

    // Faults add up until faults().clear(). A status of 0 selects Drop, so fail(kSearchPath, 0)
    // cuts the connection, while fail(kGatewayPath) answers 500.
    void fail(const std::string& path, int status = 500)
    {
        stub::Fault fault;
        fault.method = "GET";
        fault.path = path;
        fault.kind = status ? stub::Fault::Kind::Status : stub::Fault::Kind::Drop;
        fault.status = status;
        server.faults().add(fault);
    }

    std::shared_ptr<CellularTestService> start()
    {
        auto service = make<CellularTestService>("CellularTestService", "MOBILE_NETWORK", kCellularId);
        service->startTest();
        return service;
    }

    // Runs until the delegate has a verdict (requests travel over loopback in real time).
    void untilVerdict()
    {
        // Bounded at 30 s; if no verdict comes, the loop ends at the bound and the expectations
        // that follow fail.
        env.runUntil([&] { return !delegate->codes.empty(); }, host::Seconds(30));
    }

    // Counts only GET requests logged for exactly that path.
    std::size_t requests(const std::string& path) { return server.requestLog().entries(path, "GET").size(); }

    // The "hitCellularFail" events the analytics collection received.
    std::vector<json> failEvents()
    {
        // Flushing and waiting until the queue is empty and idle makes every queued event reach
        // the stub. Each POST body is parsed as an array without exceptions, and entries that are
        // not objects are skipped. properties_ext is itself a JSON string, so it is parsed again.
        // The result holds every event so far, so callers subtract a count taken beforehand.
        auto& client = ZQAnalyticsClient::sharedInstance();
        client.flush();
        env.runUntil([&] { return client.queuedCount() == 0 && !client.isFlushing(); }, host::Seconds(30));
        std::vector<json> events;
        for (const auto& entry : server.requestLog().entries("/trace/log/", "POST"))
            for (const auto& event : json::parse(entry.body, nullptr, false))
                if (event.is_object() && event["event"] == kHitCellularFailEvent)
                    events.push_back(json::parse(event["properties"]["properties_ext"].get<std::string>()));
        return events;
    }

    // The notification the application delegate posts on every return to the foreground; the
    // service acts on it only while it is waiting for cellular reachability.
    void reachableByCellular()
    {
        host::NotificationCenter::defaultCenter().post(kTestCellularWhenReachableIsWWANIfNeedNotification);
    }

    stub::StubServer server;
};

TEST_F(CellularTestServiceTest, GatewaySearchAndShopDecideInTurn)
{
    // Each case gives the paths made to fail, the handset profile, the expected code, and counts
    // of search requests, shop requests and events. For example, "search site down, shop up"
    // breaks the gateway and search paths, makes one request to each site, passes, and raises one
    // event. Even "everything down" raises only one event.
    struct Case {
        const char* name;
        std::vector<std::string> down;   // paths that answer 500 (the sites: the connection drops)
        json handset;
        TestResultCode code;
        std::size_t searchRequests, shopRequests, events;
    } cases[] = {
        {"gateway answers", {}, onCellular(), 1, 0, 0, 0},
        {"gateway 500, search site up", {kGatewayPath}, onCellular(), 1, 1, 0, 1},
        {"search site down, shop up", {kGatewayPath, kSearchPath}, onCellular(), 1, 1, 1, 1},
        {"everything down", {kGatewayPath, kSearchPath, kShopPath}, onCellular(), 2, 1, 1, 1},
        {"cellular path broken", {}, json{{"wifi", {{"enabled", false}}}, {"network", {{"paths", {{"cellular", false}}}}}}, 2, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults, the request log and the codes are reset so each case counts only its own
        // traffic.
        server.faults().clear();
        server.requestLog().clear();
        delegate->codes.clear();
        // A known base profile of Wi-Fi on with a working cellular path, so each case's profile
        // applies to the same starting point.
        applyHandset(json{{"wifi", {{"enabled", true}}}, {"network", {{"paths", {{"cellular", true}}}}}});
        for (const auto& path : c.down)
            fail(path, path == kGatewayPath ? 500 : 0);
        applyHandset(c.handset);
        // Taken before the run because failEvents() returns every event so far.
        const auto before = failEvents().size();
        auto service = start();
        untilVerdict();
        EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{c.code});
        EXPECT_EQ(stored("MOBILE_NETWORK"), std::make_pair(std::int32_t(c.code), std::int64_t{1}));
        // Only the last case's profile has a network key, so it alone expects no gateway request.
        const bool pathBroken = c.handset.contains("network");
        EXPECT_EQ(requests(kGatewayPath), pathBroken ? 0u : 1u) << "a broken path fails before any request leaves";
        EXPECT_EQ(requests(kSearchPath), c.searchRequests);
        EXPECT_EQ(requests(kShopPath), c.shopRequests);
        // The events go out once traffic passes again.
        applyHandset(json{{"network", {{"paths", {{"cellular", true}}}}}});
        EXPECT_EQ(failEvents().size() - before, c.events);
        EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
        EXPECT_FALSE(service->isTesting()) << "every verdict ends the requests";
        // Clears the stored value so the next case's stored() check starts from 0.
        Util::enSaveForKeyWithIntValue("MOBILE_NETWORK", 0);
    }
}

TEST_F(CellularTestServiceTest, TheFailedGatewayIsReportedWithTheChannelAndTheIdentity)
{
    // Only the gateway fails, so the search site still passes the item, but one failure event is
    // raised.
    fail(kGatewayPath, 500);
    applyHandset(onCellular());
    LogCapture log;
    start();
    untilVerdict();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    // The log masks the identity as every other log line does.
    EXPECT_TRUE(log.contains("hitCellularFail"));
    EXPECT_FALSE(log.contains("356789104512345"));
    EXPECT_FALSE(log.contains("F2LXK0ABCDEF"));
    auto events = failEvents();
    ASSERT_EQ(events.size(), 1u);
    // The event's type names the gateway failure, and its reason must be a non-empty string.
    EXPECT_EQ(events[0]["type"], "KelvoApiFail");
    EXPECT_TRUE(events[0]["reason"].is_string() && !events[0]["reason"].get<std::string>().empty());
    EXPECT_EQ(events[0]["channel"], "Demo");
    EXPECT_EQ(events[0]["imei"], "356789104512345") << "the event carries the identity as written";
    EXPECT_EQ(events[0]["sn"], "F2LXK0ABCDEF");
}

TEST_F(CellularTestServiceTest, WithoutASimWhileUnsettledTheOverlayThenFailure)
{
    // No carrier and Wi-Fi off leave reachability at none, so the service checks the SIM.
    applyHandset(json{{"wifi", {{"enabled", false}}}, {"cellular", {{"subscriberCarrier", nullptr}}}});
    ASSERT_EQ(host::device::Handset::current().reachability(), host::device::kReachabilityNone);
    auto service = start();
    turn();
    EXPECT_FALSE(service->isSimOk());
    EXPECT_EQ(host::ui::HUD::shared().status(), "读卡异常或未插入SIM卡");
    // The failure comes between 1.4 and 1.6 s after the overlay, and no gateway request is ever
    // made.
    advance(1.4);
    EXPECT_TRUE(delegate->codes.empty());
    advance(0.2);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(requests(kGatewayPath), 0u);
}

TEST_F(CellularTestServiceTest, NeverSettledFailsAfterTenCountedChecks)
{
    // The SIM is present but data is off, so reachability never settles.
    applyHandset(json{{"wifi", {{"enabled", false}}}, {"cellular", {{"dataEnabled", false}}}});
    ASSERT_EQ(host::device::Handset::current().reachability(), host::device::kReachabilityNone);
    auto service = start();
    turn();
    EXPECT_TRUE(service->isSimOk());
    // One check at once, one on the next turn, then one every 0.5 s: the tenth counted one fails.
    advance(4.4);
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(service->statusUnknownCount(), 10);
    advance(0.2);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    // Second value 1: the failure is the test's own verdict.
    EXPECT_EQ(stored("MOBILE_NETWORK").second, 1);
}

// Starting on Wi-Fi raises an alert with two actions instead of making any request.
TEST_F(CellularTestServiceTest, OnWifiTheOperatorIsAskedToSwitchItOff)
{
    // The default phone is on Wi-Fi.
    auto service = start();
    turn();
    auto* alert = host::ui::testing::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "提示");
    EXPECT_EQ(alert->message(), "必须关闭wifi，使用移动网络检测这一项");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "已设置");
    EXPECT_EQ(alert->actions()[1]->title(), "去设置");

    // The first action fails the item as the operator's verdict (type 2), stops the reachability
    // observation and sends no request.
    ASSERT_TRUE(host::ui::testing::tapAlertAction("已设置"));
    advance(0.1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(stored("MOBILE_NETWORK"), std::make_pair(2, std::int64_t{2}));
    EXPECT_FALSE(service->isObservingReachability());
    EXPECT_EQ(requests(kGatewayPath), 0u);
}

TEST_F(CellularTestServiceTest, SwitchingWifiOffInTheSettingsStartsTheRequests)
{
    auto& phone = host::device::Handset::current();
    auto service = start();
    turn();
    // The second action sends the application to the background, and the alert is no longer
    // counted as shown.
    ASSERT_TRUE(host::ui::testing::tapAlertAction("去设置"));
    turn();
    EXPECT_EQ(phone.applicationState(), host::device::ApplicationState::Background);
    EXPECT_FALSE(service->isShowAlert());
    phone.setWifiEnabled(false);
    // With Wi-Fi off, reachability is cellular and there is no SSID, which is the state the
    // return's notification needs to start the requests.
    EXPECT_EQ(phone.reachability(), host::device::kReachabilityCellular);
    EXPECT_EQ(phone.wifiSSID(), std::nullopt);
    phone.returnFromSettings();
    turn();
    // The application delegate posts this on every return to the foreground.
    reachableByCellular();
    untilVerdict();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(requests(kGatewayPath), 1u);
}

TEST_F(CellularTestServiceTest, TurningCellularWhileTheAlertIsUpDismissesItAndRequests)
{
    auto service = start();
    turn();
    ASSERT_NE(host::ui::testing::visibleAlert(), nullptr);
    // Switching to cellular and posting the notification dismisses the alert and starts the
    // requests at once.
    applyHandset(onCellular());
    turn();
    reachableByCellular();
    EXPECT_TRUE(service->isTesting());
    // A notification while the requests are in flight changes nothing.
    reachableByCellular();
    // One gateway request despite two notifications shows that the second notification was
    // ignored.
    untilVerdict();
    EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(requests(kGatewayPath), 1u);
}

TEST_F(CellularTestServiceTest, TheReachableAtOnceIsNeverSimChecked)
{
    // The reachability monitor already reports status 1 before the service starts, so the requests
    // begin at once and isSimOk() is never set.
    applyHandset(onCellular());
    auto& monitor = host::net::NetworkReachabilityManager::sharedManager();
    monitor.startMonitoring();
    turn();
    ASSERT_EQ(monitor.networkReachabilityStatus(), 1);
    auto service = start();
    EXPECT_TRUE(service->isTesting());
    EXPECT_FALSE(service->isSimOk());
    untilVerdict();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
}

TEST_F(CellularTestServiceTest, ThePingBranchPassesOnAnAnswerAndFailsAfterTwoSilences)
{
    struct Case {
        const char* name;
        // The icmp profile maps host names to addresses and lists which addresses answer.
        json icmp;
        TestResultCode code;
        std::vector<std::string> types;
    } cases[] = {
        {"search host answers", {{"hosts", {{"www.search.example", "203.0.113.7"}}}, {"answering", {"203.0.113.7"}}}, 1, {}},
        {"both silent",
         {{"hosts", {{"www.search.example", "203.0.113.7"}, {"www.shop.example", "203.0.113.8"}}}, {"answering", json::array()}},
         2,
         {"BDApiFail", "TBApiFail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->codes.clear();
        applyHandset(json{{"network", {{"icmp", c.icmp}}}});
        const auto before = failEvents().size();
        auto service = make<CellularTestService>("CellularTestService", "MOBILE_NETWORK", kCellularId);
        // The ping branch is entered directly, without startTest.
        service->startPing();
        advance(1);
        // An answering search host passes within 1 s. Two silent hosts give no verdict at 1 s or
        // at 16 s, and fail by 31 s, after the shop host was tried too.
        if (c.code == 2) {
            EXPECT_TRUE(delegate->codes.empty());
            advance(15);
            EXPECT_TRUE(delegate->codes.empty()) << "the first silence tries the shopping host";
            advance(15);
        }
        EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{c.code});
        auto events = failEvents();
        std::vector<std::string> types;
        // Only events after the baseline belong to this case. Each one carries the reason
        // "unknown", one for the search host and then one for the shop host.
        for (std::size_t i = before; i < events.size(); ++i) {
            types.push_back(events[i]["type"]);
            EXPECT_EQ(events[i]["reason"], "unknown");
        }
        EXPECT_EQ(types, c.types);
        // Clears the stored value before the next case.
        Util::enSaveForKeyWithIntValue("MOBILE_NETWORK", 0);
    }
}

} // namespace
