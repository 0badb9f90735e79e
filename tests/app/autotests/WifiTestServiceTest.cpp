/*
 * Tests the Wi-Fi check service: how it judges a connection from the network name, interface
 * addresses and reachability, how many checks run before its alert, and the alert's two actions.
 * One action fails the item as the operator's verdict; the other opens settings and keeps watching
 * reachability on return. Further cases cover dismissal when Wi-Fi arrives, station mode reporting
 * at stop, cleanup when another service takes over, and the host probe. Handset state comes from
 * JSON patches, and reachability news is delivered by posting the notification the service
 * observes, so a patch must come before the post. Flags such as isShowAlert and retryCheckCount
 * are read between loop turns.
 */
#include "AutoTestSupport.h"

#include "app/autotests/WifiTestService.h"

using namespace autotest;
using nlohmann::json;

namespace {

// Item id, echoed back as itemId in the station's reply.
constexpr std::int64_t kWifiId = 0x2000;

// No name and reachability 0; online() has a name and reachability 2, which the first test shows
// is judged as Wi-Fi.
json offline() { return {{"wifi", {{"ssid", nullptr}}}, {"network", {{"reachability", 0}}}}; }
json online() { return {{"wifi", {{"ssid", "Veltra-Inspect"}}}, {"network", {{"reachability", 2}}}}; }

class WifiTestServiceTest : public AutoTestBench {
protected:
    std::shared_ptr<WifiTestService> start(bool station = false)
    {
        auto service = make<WifiTestService>("WifiTestService", "WIFI", kWifiId, station);
        service->startTest();
        return service;
    }
    // Only posts the notification; it changes no handset state, so tests patch first and post
    // second.
    void reachableByWifi() { host::NotificationCenter::defaultCenter().post(kTestWifiWhenReachableIsWiFiIfNeedNotification); }
};

TEST_F(WifiTestServiceTest, ConnectionIsJudgedByNameAndAddressOrByReachability)
{
    // Only loopback and a cellular interface, so the name is known but no address qualifies; with
    // reachability 1 that case fails.
    const json noAddress = json::array({{{"name", "lo0"}, {"family", "ipv4"}, {"address", "127.0.0.1"}},
                                        {{"name", "pdp_ip0"}, {"family", "ipv4"}, {"address", "10.1.2.3"}}});
    struct Case {
        const char* name;
        json patch;
        bool connected;
    } cases[] = {
        {"name and address", {{"wifi", {{"ssid", "Shop"}}}, {"network", {{"reachability", 0}}}}, true},
        {"name unreadable, reachable by Wi-Fi", {{"wifi", {{"ssid", nullptr}}}, {"network", {{"reachability", 2}}}}, true},
        {"name known, no address, cellular", {{"wifi", {{"ssid", "Shop"}}}, {"network", {{"reachability", 1}, {"interfaces", noAddress}}}}, false},
        {"nothing at all", offline(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        // A visible window with the quality-check controller as root gives the alert somewhere to
        // appear.
        auto window = host::ui::Window::create();
        window->setRootViewController(std::make_shared<ZQQualityCheckController>());
        window->makeKeyAndVisible();
        auto applied = host::device::Handset::current().apply(c.patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
        auto recorder = std::make_shared<RecordingDelegate>();
        auto service = host::ClassRegistry::shared().create<WifiTestService>("WifiTestService");
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("WIFI"));
        item->setAppTestId(kWifiId);
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        local.env().mainLoop().runUntilIdle();
        // A connected case reports 1 once with no alert; otherwise nothing is reported or stored
        // and the alert is up.
        if (c.connected) {
            EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{1});
            EXPECT_EQ(Util::deIntValueForKey("WIFI"), 1);
            EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultModelForKey("WIFI")->type(), 1);
            EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
        } else {
            EXPECT_TRUE(recorder->codes.empty());
            EXPECT_EQ(Util::deIntValueForKey("WIFI"), 0);
            EXPECT_TRUE(service->isShowAlert());
        }
    }
}

TEST_F(WifiTestServiceTest, FourChecksThenTheAlert)
{
    applyHandset(offline());
    LogCapture log;
    auto service = start();
    // The log line marks each check; counting it gives checks run, counted or not.
    EXPECT_EQ(log.count("retryCheckCount = "), 1u) << "the first check runs inside startTest";
    EXPECT_EQ(service->retryCheckCount(), 0) << "and is not counted";
    turn();
    // Four checks in all, then the alert, and the counter goes back to 0.
    EXPECT_EQ(log.count("retryCheckCount = "), 4u);
    EXPECT_TRUE(log.contains("WIFI disconnected"));
    EXPECT_TRUE(service->isShowAlert());
    EXPECT_EQ(service->retryCheckCount(), 0) << "reset when the alert appears";

    auto* alert = host::ui::testing::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "请先打开WIFI，并连接热点");
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "已设置");
    // Order matters: tapAlertAction finds actions by these titles in the tests below.
    EXPECT_EQ(alert->actions()[1]->title(), "去设置");
    EXPECT_EQ(alert->actions()[1]->style(), host::ui::AlertActionStyle::Default);

    // While the alert is up, failed checks change nothing.
    reachableByWifi();
    turn();
    // The extra check runs, but no second alert appears and nothing is reported.
    EXPECT_EQ(log.count("retryCheckCount = "), 5u);
    EXPECT_EQ(host::ui::testing::visibleAlerts().size(), 1u);
    EXPECT_TRUE(delegate->codes.empty());
}

TEST_F(WifiTestServiceTest, AlreadySetFailsAsTheOperatorsVerdictOnce)
{
    applyHandset(offline());
    auto service = start();
    turn();
    // The first action fails the item: one report of 2, both stored values 2, and reachability is
    // no longer observed.
    ASSERT_TRUE(host::ui::testing::tapAlertAction("已设置"));
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(stored("WIFI"), std::make_pair(2, std::int64_t{2}));
    EXPECT_FALSE(service->isObservingReachability());

    // Wi-Fi arriving later changes nothing stored and tells nobody again.
    applyHandset(online());
    reachableByWifi();
    advance(1);
    EXPECT_EQ(delegate->codes.size(), 1u);
    EXPECT_EQ(stored("WIFI").first, 2);
}

TEST_F(WifiTestServiceTest, GoToSettingsAndComeBack)
{
    applyHandset(offline());
    LogCapture log;
    auto service = start();
    turn();
    ASSERT_TRUE(host::ui::testing::tapAlertAction("去设置"));
    // The settings URL is opened once, the app goes to the background, the alert and its
    // controller are cleared, and reachability stays observed.
    turn();
    auto& phone = host::device::Handset::current();
    EXPECT_EQ(phone.openedURLs(), std::vector<std::string>{std::string(host::device::kOpenSettingsURLString)});
    EXPECT_EQ(phone.applicationState(), host::device::ApplicationState::Background);
    EXPECT_FALSE(service->isShowAlert());
    EXPECT_EQ(service->alertVC(), nullptr);
    EXPECT_TRUE(service->isObservingReachability());

    // Back without Wi-Fi: three more checks, then the alert again.
    phone.returnFromSettings();
    turn();
    reachableByWifi(); // the application's delegate posts it on every return to the foreground
    turn();
    // Four checks before the first alert plus three after returning make seven.
    EXPECT_EQ(log.count("retryCheckCount = "), 7u);
    ASSERT_NE(host::ui::testing::visibleAlert(), nullptr);
    EXPECT_TRUE(delegate->codes.empty());

    // Back again, now on Wi-Fi: passes.
    ASSERT_TRUE(host::ui::testing::tapAlertAction("去设置"));
    turn();
    // The handset is online before the return and the post, so the check on return passes.
    applyHandset(online());
    phone.returnFromSettings();
    reachableByWifi();
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(stored("WIFI"), std::make_pair(1, std::int64_t{1}));
}

TEST_F(WifiTestServiceTest, WifiArrivingWhileTheAlertIsUpDismissesItAndPasses)
{
    applyHandset(offline());
    auto service = start();
    turn();
    ASSERT_NE(host::ui::testing::visibleAlert(), nullptr);
    applyHandset(online());
    reachableByWifi();
    advance(1);
    // Wi-Fi during the alert dismisses it and the item passes.
    EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(stored("WIFI"), std::make_pair(1, std::int64_t{1}));
}

TEST_F(WifiTestServiceTest, StationModeReportsTheResultAtStop)
{
    struct Case {
        const char* name;
        json patch;
        bool station;
        TestResultCode code;
        std::int64_t type;
    } cases[] = {
        {"station, no Wi-Fi", offline(), true, 2, 3},
        {"station, Wi-Fi", online(), true, 1, 3},
        {"operator, Wi-Fi", online(), false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        ASSERT_TRUE(host::device::Handset::current().apply(c.patch).ok());
        StationReplies station;
        auto recorder = std::make_shared<RecordingDelegate>();
        auto service = host::ClassRegistry::shared().create<WifiTestService>("WifiTestService");
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("WIFI"));
        item->setAppTestId(kWifiId);
        service->setTestItem(item);
        service->setDelegate(recorder);
        if (c.station)
            service->setRobotData(robotData());
        service->startTest();
        // One simulated second is enough for station mode to report at stop, with no alert even
        // when offline. Entry type is 3 in station mode and 1 for the operator.
        local.advance(host::Seconds(1));
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{c.code});
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("WIFI");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->type(), c.type);
        EXPECT_FALSE(service->isShowAlert()) << "no alert in station mode";
        if (!c.station) {
            EXPECT_TRUE(station.replies.empty());
            continue;
        }
        ASSERT_EQ(station.replies.size(), 1u);
        // One reply of type 5 carrying the same code and the item id, under the station header.
        EXPECT_EQ(station.replies[0].payload, (json{{"type", 5}, {"data", {{"result", c.code}, {"itemId", kWifiId}}}}));
        EXPECT_EQ(station.replies[0].header, kStationHeader);
    }
}

TEST_F(WifiTestServiceTest, AServiceStoppedWithoutAVerdictLeavesNoAlert)
{
    applyHandset(offline());
    auto service = start();
    turn();
    ASSERT_NE(host::ui::testing::visibleAlert(), nullptr);
    // The flow moves on: another item's service takes the slot and stops this one.
    auto other = host::ClassRegistry::shared().create<BaseTestService>("SimTestService");
    ASSERT_TRUE(other);
    turn();
    EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
    EXPECT_FALSE(service->isObservingReachability());
    applyHandset(online());
    reachableByWifi();
    advance(1);
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(stored("WIFI").first, 0);
}

TEST_F(WifiTestServiceTest, CheckWifiStatusProbesAHostOverWifi)
{
    // Maps the probe host to an address, so the ICMP probe over Wi-Fi succeeds and reports 1.
    applyHandset({{"network", {{"icmp", {{"hosts", {{std::string(WifiTestService::kProbeHost), "192.0.2.80"}}}}}}}});
    auto service = make<WifiTestService>("WifiTestService", "WIFI", kWifiId);
    service->checkWifiStatus();
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});

    // A second service, since the first has already reported; with reachability 1 and no host
    // mapping the probe fails and the alert shows.
    auto unreachable = make<WifiTestService>("WifiTestService", "WIFI", kWifiId);
    applyHandset({{"network", {{"reachability", 1}}}});
    unreachable->checkWifiStatus();
    turn();
    EXPECT_NE(host::ui::testing::visibleAlert(), nullptr);
}

} // namespace
