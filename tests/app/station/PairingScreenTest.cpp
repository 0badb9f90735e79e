// The station pairing screen on the simulated phone, against the server stub (station networks) and
// the real socket server (the self-check). Pictures go to the "station" shots.
#include "StationTestSupport.h"

#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/SharedUISeams.h"
#include "app/sharedui/ZQButton.h"
#include "app/station/DeviceIpQrViewController.h"
#include "app/station/ZQAuthManaging.h"
#include "app/station/ZQStationNotifications.h"
#include "host/device/Handset.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/Application.h"
#include "host/ui/ImageView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/BarcodeDecode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screenshots.h"

#include <thread>

namespace uit = host::ui::testing;
using host::Seconds;
using nlohmann::json;

namespace {

// listRequests and the faults below match this path exactly, so any other path is not counted.
constexpr const char* kListPath = "/creative-inspection-server/kelvo-gateway/machine/all-wifi-info-by-operation-center-id";

// The permission helper's prompts, answered as the test says (from another thread when asked).
class FakeAuth : public ZQAuthManaging {
public:
    // The answer each prompt gives; all three grant unless a test turns one off.
    bool mic = true, video = true, location = true;
    // When true, each answer comes from a new thread, as the platform may do.
    bool answerOffMain = false;
    // The order in which the screen asked for prompts.
    std::vector<std::string> asked;
    std::vector<std::thread> threads;
    // A std::thread that is still joinable when destroyed ends the program, so every answer thread
    // is joined here.
    ~FakeAuth() override
    {
        for (auto& t : threads)
            t.join();
    }
    int unauthorizedCount() override { return 0; }
    void requestAuth() override {}
    void authMic(std::function<void(bool)> c) override { answer("mic", mic, std::move(c)); }
    void authVideo(std::function<void(bool)> c) override { answer("video", video, std::move(c)); }
    void authLocation(std::function<void(bool)> c) override { answer("location", location, std::move(c)); }
    void authLocalNetwork() override {}

private:
    // Records the prompt, then calls the callback either inline or on a new thread that owns the
    // moved callback.
    void answer(const char* what, bool granted, std::function<void(bool)> c)
    {
        asked.emplace_back(what);
        if (answerOffMain)
            threads.emplace_back([c = std::move(c), granted] { c(granted); });
        else
            c(granted);
    }
};

class PairingScreenTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::LogCapture log;
    std::unique_ptr<stationtest::BusinessStub> business;
    std::shared_ptr<FakeAuth> auth = std::make_shared<FakeAuth>();
    std::shared_ptr<host::ui::Window> window = host::ui::Window::create();
    std::shared_ptr<host::ui::ViewController> home = std::make_shared<host::ui::ViewController>();
    std::shared_ptr<host::ui::NavigationController> nav = std::make_shared<host::ui::NavigationController>(home);
    std::shared_ptr<DeviceIpQrViewController> screen;
    int pingPosts = 0;
    host::ObserverToken pingObserver;

    void SetUp() override
    {
        Util::createSettingsStoreIfAbsent();
        registerSharedUIClasses();
        installSharedUISeams();
        // The helper is installed before any screen loads, because loading asks for permissions
        // through this seam.
        AppSeam<ZQAuthManaging>::install(auth);
        business = std::make_unique<stationtest::BusinessStub>();
        // The server listens on ephemeral loopback ports, so the port has to be read back from the
        // manager after startServer.
        stationtest::listenOnEphemeralLoopbackPorts();
        ServerSocketManager::sharedInstance().startServer();
        // The application's navigation hides the platform's bar: its screens draw their own.
        nav->setNavigationBarHidden(true);
        window->makeKeyAndVisible();
        window->setRootViewController(nav);
        pingObserver = host::NotificationCenter::defaultCenter().addObserver(
            std::string(kPingGatewayNotification), [this](const host::Notification& n) {
                // Only posts whose userInfo is an object with "object" set to true are counted.
                // Others, and non-object userInfo, are ignored.
                if (n.userInfo.is_object() && n.userInfo.value("object", false))
                    ++pingPosts;
            });
    }
    // The screen is released before the socket server stops, and the auth seam is cleared so no
    // later code reaches this FakeAuth.
    void TearDown() override
    {
        screen.reset();
        ServerSocketManager::sharedInstance().stopServer();
        AppSeam<ZQAuthManaging>::install(nullptr);
    }

    host::device::Handset& phone() { return host::device::Handset::current(); }
    // ASSERT inside a void helper only leaves the helper, not the test. The failing patch is
    // dumped with the message.
    void apply(const json& patch) { ASSERT_TRUE(phone().apply(patch).ok()) << patch.dump(); }

    void open(int pageType)
    {
        screen = std::make_shared<DeviceIpQrViewController>();
        screen->setPageType(pageType);
        nav->pushViewController(screen, false);
        window->layoutIfNeeded();
    }
    std::size_t listRequests() const
    {
        std::size_t n = 0;
        for (const auto& e : business->server->requestLog().entries())
            if (e.path == kListPath)
                ++n;
        return n;
    }
    // Runs until the list requests have settled (their answers come from the stub's thread).
    void settleList(std::size_t requests)
    {
        // Settled means at least the given number of list requests plus a HUD status that is not
        // empty and not the loading text.
        ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return listRequests() >= requests && !uit::hudState().status.empty() && uit::hudState().status != "正在获取Wifi列表"; }, Seconds(10)))
            << "requests " << listRequests() << ", HUD " << uit::hudState().status;
    }
    std::size_t joins() const { return host::device::Handset::current().wifiJoinRequests().size(); }
    std::string alertTitle()
    {
        auto* alert = uit::visibleAlert();
        // Returns an empty title when no alert is shown.
        return alert ? alert->alertTitle() : std::string();
    }
    std::vector<std::string> decodedCodes()
    {
        std::vector<std::string> out;
        // Views without an image are skipped, and every code found in an image is kept.
        for (const auto& v : screen->qrViews()) {
            if (!v->image())
                continue;
            for (const auto& d : testsupport::decodeBarcodes(*v->image()))
                out.push_back(d.text);
        }
        return out;
    }
    void shoot(const std::string& name)
    {
        window->layoutIfNeeded();
        EXPECT_TRUE(uit::saveScreenshot(testsupport::shotsDirectory("station") / (name + ".png")));
    }
    // The phone without an IPv4 address on any interface the screen reads.
    void dropAddresses()
    {
        // Loopback keeps its IPv4 address, while en0 has only a link entry and an IPv6 address.
        apply({{"network",
                {{"interfaces",
                  json::array({{{"name", "lo0"}, {"family", "ipv4"}, {"address", "127.0.0.1"}},
                               {{"name", "en0"}, {"family", "link"}},
                               {{"name", "en0"}, {"family", "ipv6"}, {"address", "fe80::1"}}})}}}});
    }
};

TEST_F(PairingScreenTest, BuildShowsTheAddressAsCodesAndJoinsOneStationNetwork)
{
    // The "*" key gives every network the outcome list [0], so the first join succeeds.
    apply({{"wifi", {{"ssid", "Office"}, {"join", {{"*", json::array({0})}}}}}});
    open(DeviceIpQrViewController::kPageTarvo);
    auto port = ServerSocketManager::sharedInstance().port();
    EXPECT_EQ(screen->navTitleLabel()->text(), "Tarvo质检");
    EXPECT_EQ(screen->wifiLabel()->text(), "Wifi名称：Office");
    EXPECT_EQ(screen->ipLabel()->text(), "IP地址：192.168.1.23:" + std::to_string(port));
    // Before any join, the battery label uses its shorter prefix; after the join it switches to
    // the longer one.
    EXPECT_EQ(screen->batteryLabel()->text().rfind("电量:", 0), 0u);
    EXPECT_FALSE(screen->joinButton()->isHidden());
    // Codes made at build carry the address and the port alone.
    auto codes = decodedCodes();
    ASSERT_EQ(codes.size(), 6u);
    for (const auto& c : codes)
        EXPECT_EQ(json::parse(c), (json{{"ip", "192.168.1.23"}, {"port", port}}));
    shoot("pairing-tarvo-build");

    // The list comes, one of the three networks is joined with its passphrase, and a refresh follows.
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return joins() == 1; }, Seconds(10)));
    env.advance(Seconds(0.1));
    auto request = phone().wifiJoinRequests().at(0);
    // The joined network's name begins with the station prefix followed by 0.
    EXPECT_EQ(request.ssid.rfind("Tarvo-Station-0", 0), 0u);
    EXPECT_EQ(listRequests(), 1u);
    EXPECT_EQ(uit::hudState().status, "连接成功");
    env.advance(Seconds(1));
    EXPECT_EQ(screen->wifiLabel()->text(), "WiFi名称：" + request.ssid);
    EXPECT_EQ(screen->tipsLabel()->text(), "已连接Tarvowifi");
    EXPECT_FALSE(screen->tipsLabel()->isHidden());
    EXPECT_EQ(screen->batteryLabel()->text().rfind("剩余电量:", 0), 0u);
    // The refreshed codes carry all four members.
    codes = decodedCodes();
    ASSERT_EQ(codes.size(), 6u);
    auto payload = json::parse(codes[0]);
    EXPECT_EQ(payload["ip"], "192.168.1.23");
    EXPECT_EQ(payload["port"], port);
    EXPECT_TRUE(payload.contains("model"));
    EXPECT_EQ(payload["osVersion"], Util::getOsVersion());
    // One refresh with an address has posted the ping notification once.
    EXPECT_EQ(pingPosts, 1);
    // No passphrase in the log.
    for (const char* secret : {"stub-pass-0101", "stub-pass-0202"})
        EXPECT_FALSE(log.contains(secret)) << secret;
    shoot("pairing-tarvo-joined");
}

TEST_F(PairingScreenTest, JoinOutcomesFollowTheTableWithOneAutomaticRetry)
{
    struct Case {
        const char* name;
        json outcomes;
        std::size_t joins;
        std::string alert;
        bool reloadTag;
        std::string hud;
        int refreshes; // "更新UI" lines within 1.5 s
    };
    // The join reports code 0, but the phone stays off the network, which counts as a failure.
    const json stays = {{"code", 0}, {"connects", false}};
    // Each outcome list is consumed one per join attempt. Code 8 shows the internal-error alert
    // without retrying, and 7 stops quietly. Other failures are retried once, and a second failure
    // shows the manual-connect alert. Code 13 counts as success only when the phone ends up on the
    // network.
    const Case cases[] = {
        {"internal error", json::array({8}), 1, "内部错误", true, "", 0},
        {"user denied", json::array({7}), 1, "", false, "", 0},
        {"other error, then success", json::array({2, 0}), 2, "", false, "连接成功", 2},
        {"other error twice", json::array({2, 2}), 2, "ecdsfp4连接失败", true, "", 1},
        {"success on the network", json::array({0}), 1, "", false, "连接成功", 1},
        {"success elsewhere, then on it", json::array({stays, 0}), 2, "", false, "连接成功", 2},
        {"success elsewhere twice", json::array({stays, stays}), 2, "ecdsfp4连接失败", true, "", 2},
        {"already associated counts as success", json::array({13, {{"code", 13}, {"connects", true}}}), 2, "", false, "连接成功", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own environment, settings store, permission helper, window and
        // stack, so no case starts from another's state.
        host::ScopedAppEnvironment scoped;
        Util::createSettingsStoreIfAbsent();
        // The screen asks for the station's permissions on loading, as in the application.
        AppSeam<ZQAuthManaging>::install(std::make_shared<FakeAuth>());
        testsupport::LogCapture lines;
        auto win = host::ui::Window::create();
        auto root = std::make_shared<host::ui::ViewController>();
        auto stack = std::make_shared<host::ui::NavigationController>(root);
        stack->setNavigationBarHidden(true);
        win->makeKeyAndVisible();
        win->setRootViewController(stack);
        ASSERT_TRUE(host::device::Handset::current()
                        .apply(json{{"wifi", {{"ssid", "Office"}, {"join", {{"ecdsfp4", c.outcomes}}}}}})
                        .ok());
        auto page = std::make_shared<DeviceIpQrViewController>();
        page->setPageType(DeviceIpQrViewController::kPageLumara);
        stack->pushViewController(page, false);
        win->layoutIfNeeded();
        // 0.3 s is enough for the join and its single retry.
        scoped.advance(Seconds(0.3));
        auto requests = host::device::Handset::current().wifiJoinRequests();
        EXPECT_EQ(requests.size(), c.joins);
        for (const auto& r : requests) {
            EXPECT_EQ(r.ssid, "ecdsfp4");
            EXPECT_EQ(r.passphrase, "qzn70816");
        }
        auto* alert = uit::visibleAlert();
        EXPECT_EQ(alert ? alert->alertTitle() : std::string(), c.alert);
        if (c.alert == "内部错误") {
            EXPECT_EQ(alert->message(), "网络设置有误，请重启手机再试");
        } else if (!c.alert.empty()) {
            EXPECT_EQ(alert->message(), "请前往【设置】-【无线局域网】手动连接");
        }
        // reloadTag is set in exactly the cases that end with an alert.
        EXPECT_EQ(page->reloadTag(), c.reloadTag);
        if (!c.hud.empty()) {
            EXPECT_EQ(uit::hudState().status, c.hud);
        }
        scoped.advance(Seconds(1.2));
        // refreshes counts the UI-update log lines seen by 1.5 s after loading.
        EXPECT_EQ(static_cast<int>(lines.count("更新UI")), c.refreshes);
        EXPECT_FALSE(lines.contains("qzn70816"));
        // The page is released while this case's environment still exists.
        page.reset();
    }
}

TEST_F(PairingScreenTest, JoinButtonResetsTheRetryAndTriesAgain)
{
    // Every join fails with code 2, so a load makes a join plus its retry, two in all.
    apply({{"wifi", {{"ssid", "Office"}, {"join", {{"*", json::array({2})}}}}}});
    open(DeviceIpQrViewController::kPageTarvo);
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return joins() == 2; }, Seconds(10)));
    env.advance(Seconds(0.1));
    EXPECT_EQ(alertTitle().find("连接失败") != std::string::npos, true);
    EXPECT_TRUE(screen->reloadTag());
    ASSERT_TRUE(uit::tapAlertAction("取消"));
    env.advance(Seconds(1));
    // The button: the list is held, so no new request; one join and its automatic retry.
    ASSERT_TRUE(uit::tap(*screen->joinButton()));
    env.advance(Seconds(0.3));
    // The button makes two more joins, for four in all. The held list means no second list request
    // is made.
    EXPECT_EQ(joins(), 4u);
    EXPECT_EQ(listRequests(), 1u);
    EXPECT_NE(alertTitle().find("连接失败"), std::string::npos);
}

TEST_F(PairingScreenTest, ListRequestsAreBoundedToThreePerLoad)
{
    struct Case {
        const char* name;
        int failures;      // answers before the fixture's list
        json badAnswer;    // what a failed attempt gets
        std::size_t requests;
        std::size_t joins;
        std::string hud;
    };
    const json empty = {{"code", 200}, {"data", json::array()}};
    const json unmappable = {{"code", 200}, {"data", json::array({{{"wifiName", "x"}}})}};
    // fault.times bad answers come before the real list. A list whose entries cannot be mapped, or
    // an empty list, counts as a failed attempt. Each load makes at most three requests, and 99
    // failures means all three fail.
    const Case cases[] = {
        {"two failures, then the list", 2, unmappable, 3, 1, "连接成功"},
        {"three unmappable lists", 3, unmappable, 3, 0, "请求Wifi列表失败：请手动连接"},
        {"empty lists are no lists", 99, empty, 3, 0, "请求Wifi列表失败：请手动连接"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment scoped;
        Util::createSettingsStoreIfAbsent();
        // The screen asks for the station's permissions on loading, as in the application.
        AppSeam<ZQAuthManaging>::install(std::make_shared<FakeAuth>());
        stationtest::BusinessStub stub;
        ASSERT_TRUE(host::device::Handset::current().apply(R"({"wifi": {"ssid": "Office", "join": {"*": [0]}}})").ok());
        stub::Fault fault;
        fault.method = "GET";
        fault.path = kListPath;
        fault.kind = stub::Fault::Kind::Json;
        fault.status = 200;
        fault.json = c.badAnswer;
        fault.times = c.failures;
        stub.server->faults().add(fault);
        auto win = host::ui::Window::create();
        auto stack = std::make_shared<host::ui::NavigationController>(std::make_shared<host::ui::ViewController>());
        stack->setNavigationBarHidden(true);
        win->makeKeyAndVisible();
        win->setRootViewController(stack);
        auto page = std::make_shared<DeviceIpQrViewController>();
        stack->pushViewController(page, false);
        auto count = [&] {
            std::size_t n = 0;
            for (const auto& e : stub.server->requestLog().entries())
                n += e.path == kListPath;
            return n;
        };
        ASSERT_TRUE(stationtest::pumpUntil(scoped, [&] {
            auto hud = uit::hudState().status;
            return hud == c.hud;
        }, Seconds(10))) << uit::hudState().status;
        scoped.advance(Seconds(1));
        EXPECT_EQ(count(), c.requests);
        EXPECT_EQ(host::device::Handset::current().wifiJoinRequests().size(), c.joins);
        // retryCount reads 2 when the third request brought the list and 3 when all three failed.
        EXPECT_EQ(page->retryCount(), c.joins ? 2 : 3);
        page.reset();
    }
}

TEST_F(PairingScreenTest, TransportFailuresEndWithTheirDescription)
{
    stub::Fault fault;
    fault.method = "GET";
    fault.path = kListPath;
    // Every list request is dropped at the transport.
    fault.kind = stub::Fault::Kind::Drop;
    business->server->faults().add(fault);
    open(DeviceIpQrViewController::kPageTarvo);
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return uit::hudState().kind == host::ui::HUDKind::Error; }, Seconds(10)));
    // The error HUD begins with the request-failure prefix followed by the transport's
    // description.
    EXPECT_EQ(uit::hudState().status.rfind("请求失败：", 0), 0u) << uit::hudState().status;
    // Three requests, three failure log lines and no join.
    EXPECT_EQ(listRequests(), 3u);
    EXPECT_EQ(log.count("all-wifi-info接口失败-"), 3u);
    EXPECT_EQ(joins(), 0u);
}

TEST_F(PairingScreenTest, AlreadyOnAStationNetworkJoinsNothing)
{
    // The current network is already a station network, so the screen reports that and joins
    // nothing.
    apply({{"wifi", {{"ssid", "Tarvo-Station-02"}}}});
    open(DeviceIpQrViewController::kPageTarvo);
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return uit::hudState().status == "当前连接已经是TarvoWifi"; }, Seconds(10)));
    EXPECT_EQ(joins(), 0u);
}

TEST_F(PairingScreenTest, WithoutAnAddressTheCheckButtonComesAfterSevenSecondsThenTheCodes)
{
    // Outcome 7 ends each join quietly, so join attempts leave no alert while the address is
    // checked.
    apply({{"wifi", {{"ssid", "Office"}, {"join", {{"*", json::array({7})}}}}}});
    dropAddresses();
    open(DeviceIpQrViewController::kPageTarvo);
    EXPECT_EQ(screen->ipLabel()->text(), "");
    // With no IPv4 address, the IP label stays empty, no code text is built and the self-check has
    // not started.
    EXPECT_TRUE(screen->qrText().empty());
    EXPECT_FALSE(log.contains("startCheckServer"));
    // A network change refreshes: no address yet.
    phone().setReachability(1);
    env.runUntilIdle();
    EXPECT_EQ(screen->ipLabel()->text(), "IP地址：无");
    // The check button appears at 7.0 s, not 6.9 s, and the code area is hidden while it shows.
    env.advance(Seconds(6.9));
    EXPECT_TRUE(screen->checkButton()->isHidden());
    env.advance(Seconds(0.1));
    EXPECT_FALSE(screen->checkButton()->isHidden());
    EXPECT_TRUE(screen->qrArea()->isHidden());
    EXPECT_TRUE(log.contains("获取ip失败："));
    EXPECT_TRUE(log.contains("startCheckServer"));
    shoot("pairing-tarvo-no-address");

    // The address comes back: the next refresh hides the button and shows the codes.
    apply({{"network", {{"interfaces", json::array({{{"name", "en0"}, {"family", "ipv4"}, {"address", "192.168.1.23"}, {"netmask", "255.255.255.0"}}})}}}});
    phone().setReachability(2);
    env.runUntilIdle();
    EXPECT_TRUE(screen->checkButton()->isHidden());
    EXPECT_FALSE(screen->qrArea()->isHidden());
    auto codes = decodedCodes();
    ASSERT_EQ(codes.size(), 6u);
    // With the address back, the refresh draws codes that carry all four members.
    EXPECT_EQ(json::parse(codes[0]).size(), 4u);
    EXPECT_EQ(pingPosts, 1);
    phone().setReachability(1);
    env.runUntilIdle();
    // Each refresh that finds an address posts the ping notification again.
    EXPECT_EQ(pingPosts, 2) << "every refresh with an address posts YES";
}

TEST_F(PairingScreenTest, SelfCheckConnectsAndClosesAsPlannedOrRestartsAStoppedServer)
{
    apply({{"wifi", {{"join", {{"*", json::array({7})}}}}}});
    open(DeviceIpQrViewController::kPageTarvo);
    auto& server = ServerSocketManager::sharedInstance();
    // Waits for the self-check's server-address line, the sign that its client has connected.
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return log.contains("服务器IP: "); }));
    EXPECT_TRUE(server.closeManually());
    // The planned close comes 2 s after connecting: not yet at 1.9 s, logged by 2.0 s.
    env.advance(Seconds(1.9));
    EXPECT_FALSE(log.contains("client will 自动断开"));
    env.advance(Seconds(0.1));
    EXPECT_TRUE(log.contains("client will 自动断开"));
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return log.contains("client 自动断开 : "); }));
    // After the planned close, closeManually reads false again.
    EXPECT_FALSE(server.closeManually());

    // A stopped server: the check fails, the server is started again and checked a second later.
    server.stopServer();
    // With the server stopped, the check fails, logs the service closing and starts the server
    // again.
    screen->startCheckServer();
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return log.contains("关闭服务"); }));
    EXPECT_TRUE(server.isRunning());
    EXPECT_FALSE(log.contains("服务器IP: 127.0.0.1-------端口: " + std::to_string(server.port())) &&
                 log.count("服务器IP: ") > 1);
    env.advance(Seconds(1));
    // One second later a second check connects, which makes two server-address lines.
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] { return log.count("服务器IP: ") == 2; }));
    screen->stopCheckServer();
}

TEST_F(PairingScreenTest, BrightnessRampsUpAndBackWhenLeaving)
{
    apply({{"wifi", {{"join", {{"*", json::array({7})}}}}}});
    phone().setBrightness(0.5);
    open(DeviceIpQrViewController::kPageTarvo);
    EXPECT_EQ(screen->appBrightness(), 0.5);
    // 18 ticks of 0.01 raise 0.5 to about 0.68, between 0.6 and 0.7.
    env.advance(Seconds(0.1)); // 18 steps of 1/180 s
    double reached = phone().brightness();
    EXPECT_GT(reached, 0.6);
    EXPECT_LT(reached, 0.7);
    // Leaving mid-ramp: the rest of the way up is dropped and the ramp goes back from where it is.
    nav->popViewController(false);
    env.advance(Seconds(1));
    EXPECT_NEAR(phone().brightness(), 0.5, 0.011);
    // No recorded level goes above the mid-ramp peak, so the upward ramp stopped when the page
    // left.
    for (double level : phone().brightnessHistory())
        EXPECT_LE(level, reached + 1e-9);
}

TEST_F(PairingScreenTest, RefusedPromptsSendTheOperatorToTheSettingsFromTheMainThread)
{
    apply({{"wifi", {{"join", {{"*", json::array({7})}}}}}});
    auth->mic = false;
    // The microphone is refused and every answer arrives from its own thread.
    auth->answerOffMain = true;
    open(DeviceIpQrViewController::kPageTarvo);
    // Three answers from three threads: wait for all of them.
    ASSERT_TRUE(stationtest::pumpUntil(env, [&] {
        return uit::visibleAlert() != nullptr && log.contains("Video auth") && log.contains("Location auth");
    }));
    EXPECT_EQ(alertTitle(), "请同意'Dorvane'使用麦克风");
    ASSERT_EQ(uit::visibleAlert()->actions().size(), 1u);
    // The refusal alert offers one action, which sends the operator to the settings.
    EXPECT_EQ(uit::visibleAlert()->actions()[0]->title(), "去开启");
    EXPECT_TRUE(log.contains("Video auth"));
    EXPECT_TRUE(log.contains("Location auth"));
    // The screen asks for the prompts in this order: microphone, video, location.
    EXPECT_EQ(auth->asked, (std::vector<std::string>{"mic", "video", "location"}));
}

TEST_F(PairingScreenTest, MirrorStationPageJoinsItsNetworkWithoutAButton)
{
    apply({{"wifi", {{"ssid", "Office"}, {"join", {{"*", json::array({0})}}}}}});
    // This page type hides the join button and requests no list. It joins its one fixed network on
    // its own.
    open(DeviceIpQrViewController::kPageLumara);
    EXPECT_EQ(screen->navTitleLabel()->text(), "Lumara质检");
    EXPECT_TRUE(screen->joinButton()->isHidden());
    env.advance(Seconds(1.2));
    EXPECT_EQ(listRequests(), 0u);
    ASSERT_EQ(joins(), 1u);
    // Within 1.2 s, exactly one join has gone to the page's fixed network name.
    EXPECT_EQ(phone().wifiJoinRequests()[0].ssid, "ecdsfp4");
    EXPECT_EQ(screen->tipsLabel()->text(), "请保证手机与设备连接相同网络后再开始质检");
    EXPECT_FALSE(screen->tipsLabel()->isHidden());
    // The fixed network's passphrase must not appear in the log.
    EXPECT_FALSE(log.contains("qzn70816"));
    shoot("pairing-lumara");
}

} // namespace
