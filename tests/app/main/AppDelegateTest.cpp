/*
 * Drives AppDelegate through its launch chain, background and foreground changes, identity intake
 * from URLs and device names, remote-control events, crash-guard reports and termination, against
 * a stub business server. SetUp registers the classes and seams, points the server config at the
 * stub, and wraps the installed AppStartupSteps in RecordingSteps so each step handed over lands
 * in `calls` in order, while logging and the crash flag still reach the real steps. Tests read two
 * traces: the delegate's own startupTrace() and `calls`. setStation rewrites the version_info
 * fixture before launch to turn the station channel on or off. TearDown drops the delegate before
 * it stops the socket and stub servers.
 */
#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/core/Util.h"
#include "app/main/AppDelegate.h"
#include "app/core/AppSeam.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/main/AppStartupSteps.h"
#include "app/qualitycheck/ZQQualityCheckController.h"
#include "app/main/ApplicationClasses.h"
#include "app/main/ApplicationSeams.h"
#include "app/request/VeltraServerConfig.h"
#include "app/shell/ShellNotifications.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQRoboticServer.h"
#include "app/telemetry/ZQCrashGuard.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/media/AudioSession.h"
#include "host/ui/HUD.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/LogCapture.h"
#include "tests/app/station/StationTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using nlohmann::json;
namespace t = host::ui::testing;

// An empty view controller, registered under the quality-check screen's class name, that lets the
// termination test put a screen of that name on the stack without the real controller.
class StandIn : public host::ui::ViewController {};

// Records the steps the delegate hands over; logging and the crash flag are the application's.
class RecordingSteps : public AppStartupSteps {
public:
    // `calls` is held by reference, so the fixture's vector must outlive this object; `real` is
    // the steps that were installed before, and startLogging and isCrashed are forwarded to it.
    RecordingSteps(std::vector<std::string>& calls, std::shared_ptr<AppStartupSteps> real)
        : m_calls(calls), m_real(std::move(real))
    {
    }
    void startCrashReporter(const std::string& e, double rate) override
    {
        // to_string gives six decimals and substr(0, 4) cuts them to the form the tests compare,
        // e.g. 0.250000 becomes "0.25" and 1.000000 becomes "1.00".
        m_calls.push_back("crash:" + e + ":" + std::to_string(rate).substr(0, 4));
    }
    void startApm(const std::string& name, int state) override { m_calls.push_back("apm:" + name + ":" + std::to_string(state)); }
    bool isCrashed() override { return m_real->isCrashed(); }
    // The completion is posted to the main queue rather than run inline, so a test sees the upload
    // recorded before anything the completion triggers; the crash test relies on this to see
    // startLogging appear only after draining the loop.
    void uploadLog(const std::string& hint, int kind, std::function<void()> done) override
    {
        m_calls.push_back("upload:" + hint + ":" + std::to_string(kind));
        host::DispatchQueue::main().async(std::move(done));
    }
    void startLogging() override
    {
        m_calls.push_back("startLogging");
        m_real->startLogging();
    }
    // Only the first argument is recorded, dumped as JSON, so the first-launch test can search it
    // for the app_name pair.
    void startAnalytics(const json& props, const json&) override { m_calls.push_back("analytics:" + props.dump()); }
    void trackImei(const std::string& imei) override { m_calls.push_back("trackImei:" + imei); }
    void stopProfileServer() override { m_calls.push_back("stopProfileServer"); }

private:
    std::vector<std::string>& m_calls;
    std::shared_ptr<AppStartupSteps> m_real;
};

using testsupport::LogCapture;

class AppDelegateTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::unique_ptr<stub::StubServer> server;
    // Created for each test but not launched; each test picks launch() or the makeWindow and
    // didFinishLaunchingWithOptions pair.
    std::shared_ptr<AppDelegate> app = std::make_shared<AppDelegate>();
    std::vector<std::string> calls;

    // The recording wrapper is installed last because it wraps whatever installApplicationSeams
    // put in place, read through currentPtr().
    void SetUp() override
    {
        registerApplicationClasses();
        installApplicationSeams();
        stationtest::listenOnEphemeralLoopbackPorts();
        server = std::make_unique<stub::StubServer>();
        stub::installBusinessRoutes(*server);
        ASSERT_TRUE(server->start().ok());
        ASSERT_TRUE(VeltraServerConfig::sharedInstance().setServerURLOverride(server->url()));

        AppSeam<AppStartupSteps>::install(std::make_shared<RecordingSteps>(calls, AppSeam<AppStartupSteps>::currentPtr()));
    }

    void TearDown() override
    {
        // The delegate is released and the loop drained first, so its queued work finishes before
        // the socket and stub servers it may still talk to are stopped.
        app.reset();
        env.runUntilIdle();
        ServerSocketManager::sharedInstance().stopServer();
        server->stop();
    }

    // Sets hasTarvoEntry in the version_info fixture to the one-element array ["1"] or ["0"]; it
    // must run before the launch that fetches the fixture.
    void setStation(bool on)
    {
        auto info = server->fixtures().load("gateway/version_info");
        ASSERT_TRUE(info.ok());
        json value = info.value();
        value["data"]["channelParameters"]["hasTarvoEntry"] = json::array({on ? "1" : "0"});
        ASSERT_TRUE(server->fixtures().set("gateway/version_info", value).ok());
    }

    // Waits up to 30 seconds for the navigation stack to hold exactly the home controller, then
    // advances one more second so work queued on arrival can settle.
    void launchToHome()
    {
        app->launch();
        ASSERT_TRUE(env.runUntil([] { return t::navigationStackNames() == std::vector<std::string>{"ZQHomeController"}; },
                                 host::Seconds(30)));
        env.advance(host::Seconds(1));
    }
};

TEST_F(AppDelegateTest, FirstLaunchRunsTheStartUpInOrderAndReachesHome)
{
    setStation(false);
    bool launched = false;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kApplicationDidFinishLaunchingNotification), [&](const host::Notification&) { launched = true; });
    // No stored root JSON yet, so this is a first launch.
    ASSERT_FALSE(host::UserDefaults::standard().hasKey("rootJsonStr"));
    launchToHome();
    EXPECT_TRUE(launched);
    // Fourteen steps in this order; crashReporter and apm carry the server state and the APM
    // state, and there is no socketServer step because the station channel is off.
    EXPECT_EQ(app->startupTrace(),
              (std::vector<std::string>{"scrollViewInsets", "settingsStore", "crashReporter:production", "apm:2", "startLogging",
                                        "audioSession", "remoteControlEvents", "brightness", "crashGuard", "reachability",
                                        "idleTimer", "analytics", "imeiFromDeviceName", "exceptionHandler"}));
    // With the default production state the reporter samples at 0.25 and APM gets state 2; with no
    // crash flag, logging starts right after APM, and the fourth call is analytics, whose
    // properties hold the app name.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "crash:production:0.25");
    EXPECT_EQ(calls[1], "apm:Veltra-iOS:2");
    EXPECT_EQ(calls[2], "startLogging");
    EXPECT_NE(calls[3].find("\"app_name\":\"vel_tra\""), std::string::npos);
    EXPECT_DOUBLE_EQ(host::device::Handset::current().brightness(), 0.5);
    EXPECT_TRUE(host::device::Handset::current().idleTimerDisabled());
    EXPECT_TRUE(Util::boolValueForKey(kIsInitDataLoadedKey));
    EXPECT_EQ(host::media::AudioSession::sharedInstance().category(), host::media::kAudioSessionCategoryPlayback);
    EXPECT_TRUE(host::media::AudioSession::sharedInstance().isActive());
}

TEST_F(AppDelegateTest, RefusedAudioSessionIsLoggedAndTheStartUpGoesOn)
{
    setStation(false);
    // The handset is told to refuse the audio session; launch still returns true and runs the same
    // fourteen steps.
    ASSERT_TRUE(host::device::Handset::current().apply(R"({"audio": {"sessionFails": true}})").ok());
    LogCapture log;
    app->makeWindow();
    EXPECT_TRUE(app->didFinishLaunchingWithOptions());
    EXPECT_EQ(app->startupTrace(),
              (std::vector<std::string>{"scrollViewInsets", "settingsStore", "crashReporter:production", "apm:2", "startLogging",
                                        "audioSession", "remoteControlEvents", "brightness", "crashGuard", "reachability",
                                        "idleTimer", "analytics", "imeiFromDeviceName", "exceptionHandler"}));
    auto& session = host::media::AudioSession::sharedInstance();
    EXPECT_FALSE(session.isActive());
    // The category stays at the solo-ambient default, and each of the two failures is logged once.
    EXPECT_EQ(session.category(), host::media::kAudioSessionCategorySoloAmbient);
    EXPECT_EQ(log.count("audio session category not set"), 1);
    EXPECT_EQ(log.count("audio session not activated"), 1);
    EXPECT_DOUBLE_EQ(host::device::Handset::current().brightness(), 0.5);
}

TEST_F(AppDelegateTest, AfterACrashLoggingStartsOnlyWhenTheCrashLogWasSent)
{
    setStation(false);
    // A stored crash flag and the Uat state change what is handed over: the develop environment,
    // full sampling (1.00), APM state 1, and a crash log upload of kind 3 in place of
    // startLogging.
    Util::saveForKeyWithBoolValue("isCrashed", true);
    VeltraServerConfig::sharedInstance().setServerState(VeltraServerState::Uat);
    app->makeWindow();
    app->didFinishLaunchingWithOptions();
    EXPECT_EQ(calls[0], "crash:develop:1.00");
    EXPECT_EQ(calls[1], "apm:Veltra-iOS:1");
    EXPECT_EQ(calls[2], "upload:crash:3");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "startLogging"), 0);
    // Logging is held back until the upload's completion, which RecordingSteps posted to the main
    // queue; draining the loop runs it, so logging starts once and the crash flag is cleared.
    env.runUntilIdle();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "startLogging"), 1);
    EXPECT_FALSE(Util::boolValueForKey("isCrashed"));
}

TEST_F(AppDelegateTest, StationChannelStartsTheSocketServerAndRestartsItByTheSixtySecondRule)
{
    setStation(true);
    launchToHome();
    auto& socket = ServerSocketManager::sharedInstance();
    // The first launch loads the channel during the chain; the socket server is the next launch's.
    EXPECT_TRUE(AppDelegate::hasTarvoEntry());
    // This second call sees the channel already loaded, so socketServer appears in the trace while
    // exceptionHandler stays last.
    app->didFinishLaunchingWithOptions();
    EXPECT_EQ(app->startupTrace().back(), "exceptionHandler");
    EXPECT_NE(std::find(app->startupTrace().begin(), app->startupTrace().end(), "socketServer"), app->startupTrace().end());
    ASSERT_EQ(socket.getServerSocketState(), ServerSocketManager::kStateBound);
    const auto firstPort = socket.port();

    struct Case {
        double away;
        bool restarted;
    };
    // After 59 seconds away the bound server is kept; after 60 it is restarted, which shows as one
    // socket-start log line. In both cases the foreground hands over only stopProfileServer.
    for (const auto& c : std::vector<Case>{{59, false}, {60, true}}) {
        SCOPED_TRACE(c.away);
        app->applicationDidEnterBackground();
        ASSERT_TRUE(app->enterBackDate().has_value());
        env.advance(host::Seconds(c.away));
        LogCapture log;
        // Cleared here so that only the steps of this foreground are compared.
        calls.clear();
        app->applicationWillEnterForeground();
        env.runUntilIdle();
        EXPECT_EQ(calls, std::vector<std::string>{"stopProfileServer"});
        EXPECT_EQ(socket.getServerSocketState(), ServerSocketManager::kStateBound);
        EXPECT_EQ(log.count("开启Socket服务"), c.restarted ? 1 : 0);
    }
    // A closed server is restarted however short the absence.
    socket.stopServer();
    ASSERT_EQ(socket.getServerSocketState(), ServerSocketManager::kStateClosed);
    app->applicationDidEnterBackground();
    env.advance(host::Seconds(1));
    app->applicationWillEnterForeground();
    env.runUntilIdle();
    EXPECT_EQ(socket.getServerSocketState(), ServerSocketManager::kStateBound);
    (void)firstPort;
}

TEST_F(AppDelegateTest, IdentityUrlIsStoredOnlyWhenItPassesTheFormatCheck)
{
    struct Case {
        std::optional<std::string> url;
        bool accepted;
        std::string serial, imei;
        bool overlay;
    };
    // Only the first form passes: serial, then imei, with nothing between them and a 15-digit
    // IMEI. An encoded space, non-digits, reversed order or a missing half is refused with the
    // failure overlay; a nil URL is refused with no overlay.
    const std::vector<Case> cases = {
        {"mireldaVeltra://serial:F2LXK0ABHG7Fimei:356789012345678", true, "F2LXK0ABHG7F", "356789012345678", false},
        // Refused links are shown to the operator as a failure, whatever is wrong with them.
        {"mireldaVeltra://serial:F2LXK0ABHG7F%20imei:356789012345678", false, "", "", true},
        {"mireldaVeltra://serial:F2LXK0ABHG7Fimei:35678;rm -rf", false, "", "", true},
        {"mireldaVeltra://imei:356789012345678serial:F2LXK0ABHG7F", false, "", "", true},
        {"mireldaVeltra://serial:F2LXK0ABHG7F", false, "", "", true},
        {"mireldaVeltra://imei:356789012345678", false, "", "", true},
        {std::nullopt, false, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("(nil)"));
        // Both keys are emptied, the HUD dismissed and calls cleared, so each case starts without
        // the previous case's results.
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
        Util::enSaveForKeyWithStringValue("SERIAL", std::string_view(""));
        host::ui::HUD::dismiss();
        calls.clear();
        int posted = 0;
        // The observer lives for one iteration, so `posted` counts only this case's notification.
        auto token = host::NotificationCenter::defaultCenter().addObserver(std::string(kImeiInputOkNotification),
                                                                            [&](const host::Notification&) { ++posted; });
        LogCapture log;
        EXPECT_EQ(app->handleOpenURL(c.url), c.accepted);
        // The log has the serial number and the IMEI masked.
        EXPECT_FALSE(log.contains("F2LXK0ABHG7F")) << log.text();
        EXPECT_FALSE(log.contains("356789012345678")) << log.text();
        EXPECT_EQ(posted, c.accepted ? 1 : 0);
        EXPECT_EQ(Util::deStringValueForKey("SERIAL").value_or(""), c.serial);
        EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or(""), c.imei);
        EXPECT_EQ(t::hudState().status == "获取失败，请联系技术人员", c.overlay);
        // An accepted IMEI goes to usage analytics (not on a pad).
        EXPECT_EQ(calls, c.accepted ? std::vector<std::string>{"trackImei:" + c.imei} : std::vector<std::string>{});
    }
}

TEST_F(AppDelegateTest, DeviceNameImeiIsTakenOnlyWhenItPassesTheFormatCheck)
{
    struct Case {
        std::string name;
        std::string imei;
    };
    // An IMEI is taken only after one of the two device prefixes, a slash and 15 digits; text
    // after a further slash is ignored. A 5-digit tail, another prefix, or a line break in its
    // place gives none.
    const std::vector<Case> cases = {
        {"已清除的kelvo-zj设备", ""},
        {"未清除的kelvo-zj设备/356789012345678", "356789012345678"},
        {"已清除的kelvo-zj设备/356789012345679/A", "356789012345679"},
        {"已清除的kelvo-zj设备/12345", ""},
        {"My phone/356789012345678", ""},
        // Names with line breaks, which would start lines of their own in the log.
        {"My phone\nforged [ERROR] line", ""},
        {"已清除的kelvo-zj设备/356789012345678/\r\nforged [ERROR] line", "356789012345678"},
        {"未清除的kelvo-zj设备/\nforged [ERROR] line", ""},
    };
    // Every line of the log is one the logger began: it starts with the date.
    const std::regex lineStart(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
        // Sets the device name that getImeiFromDeviceName reads.
        ASSERT_TRUE(host::device::Handset::current().apply(json{{"identity", {{"deviceName", c.name}}}}).ok());
        LogCapture log;
        app->getImeiFromDeviceName();
        EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or(""), c.imei);
        // The name is logged with its IMEI masked and its control characters escaped.
        EXPECT_TRUE(log.contains("设备名字")) << log.text();
        EXPECT_FALSE(log.contains("356789012345678")) << log.text();
        EXPECT_FALSE(log.contains("356789012345679")) << log.text();
        // Even the 5-digit tail that failed the check must not appear, so masking covers digit
        // runs the format check refuses.
        EXPECT_FALSE(log.contains("12345")) << log.text();
        // Each logged line must start with a timestamp, so a line break inside the name can never
        // produce a line of its own.
        std::istringstream lines(log.text());
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(std::regex_search(line, lineStart)) << "a line the log did not begin: " << line;
    }
}

TEST_F(AppDelegateTest, RemoteControlSubtypesThatPostEarEvent)
{
    int posted = 0;
    auto token = host::NotificationCenter::defaultCenter().addObserver(std::string(kEarEventNotification),
                                                                        [&](const host::Notification&) { ++posted; });
    // Event type 2 with subtypes 100 to 105, 108 and 109 posts one ear event each, eight in all.
    for (int subtype : {100, 101, 102, 103, 104, 105, 108, 109})
        app->remoteControlReceivedWithEvent(2, subtype);
    EXPECT_EQ(posted, 8);
    // Subtypes 106, 107 and 110 post nothing, and neither does type 1, even with subtype 100, so
    // the count stays at eight.
    for (int subtype : {106, 107, 110})
        app->remoteControlReceivedWithEvent(2, subtype);
    app->remoteControlReceivedWithEvent(1, 100);
    EXPECT_EQ(posted, 8);
}

TEST_F(AppDelegateTest, CrashGuardReportWithBytesThatAreNotUtf8IsLogged)
{
    setStation(false);
    app->makeWindow();
    app->didFinishLaunchingWithOptions();
    LogCapture log;
    // The reason ends with bytes 0xff 0xfe, which are not valid UTF-8; posting must not throw, and
    // the report is still logged once.
    json info = {{"reason", std::string("index 3 of \xff\xfe")}};
    EXPECT_NO_THROW(host::NotificationCenter::defaultCenter().post(kZQCrashGuardNotification, nullptr, info));
    EXPECT_EQ(log.count("呜呜，发生异常了"), 1);
}

TEST_F(AppDelegateTest, TerminationOnTheQualityCheckScreenRecordsTheInterruption)
{
    setStation(false);
    host::ClassRegistry::shared().registerClass<StandIn>("ZQQualityCheckController", "screen");
    launchToHome();
    // Terminating while home is on top sets no interrupt flag.
    app->applicationWillTerminate();
    EXPECT_FALSE(Util::boolValueForKey("is_interrupt"));
    auto check = host::ClassRegistry::shared().create<host::ui::ViewController>("ZQQualityCheckController");
    t::topNavigationController()->pushViewController(check, false);
    env.runUntilIdle();
    // With the quality-check screen on top, termination stores the interrupt flag, interrupt type
    // 1 and the return-to-main flag.
    app->applicationWillTerminate();
    EXPECT_TRUE(Util::boolValueForKey("is_interrupt"));
    EXPECT_EQ(Util::intValueForKey("interrupt_on_type"), 1);
    EXPECT_TRUE(Util::boolValueForKey("is_interrupt_and_return_to_main"));
    host::ClassRegistry::shared().unregisterClass("ZQQualityCheckController");
}

TEST_F(AppDelegateTest, TheReportScreenLeftForTheBackgroundShowsAgainInTheNextQualityCheck)
{
    setStation(false);
    launchToHome();
    // A report was created: its screen is on top.
    auto report = std::make_shared<TestReportResultViewController>();
    report->setMStringUUID(std::string("QR1702540000009"));
    report->setIsConverted(std::string("0"));
    report->setTouch3DVerification(std::string("NO"));
    t::topNavigationController()->pushViewController(report, false);
    env.advance(host::Seconds(2));
    // Pushing the report alone stores nothing; the restoration keys are written only when the app
    // goes to the background.
    ASSERT_FALSE(Util::stringValueForKey(kVCUUIdKey));

    auto& handset = host::device::Handset::current();
    // Going to the background saves the top report's UUID, conversion flag and 3D-touch value
    // under the restoration keys.
    handset.enterBackground();
    env.advance(host::Seconds(1));
    EXPECT_EQ(Util::stringValueForKey(kVCUUIdKey), "QR1702540000009");
    EXPECT_EQ(Util::stringValueForKey(kVCIsConvertedKey), "0");
    EXPECT_EQ(Util::stringValueForKey(kVCTouchVerKey), "NO");

    // Back in front, the operator leaves the report; the next quality check shows it again.
    handset.enterForeground();
    env.advance(host::Seconds(1));
    t::topNavigationController()->popToRootViewController(false);
    env.advance(host::Seconds(1));
    ASSERT_EQ(t::navigationStackNames(), std::vector<std::string>{"ZQHomeController"});
    auto* home = t::topViewController();
    ASSERT_NE(home, nullptr);
    // A fresh quality-check controller finds the saved keys and, within three seconds, puts a new
    // report controller on top, not the one pushed earlier, carrying the saved UUID and conversion
    // flag.
    t::topNavigationController()->pushViewController(std::make_shared<ZQQualityCheckController>(), false);
    env.advance(host::Seconds(3));
    auto* again = dynamic_cast<TestReportResultViewController*>(t::topViewController());
    ASSERT_NE(again, nullptr) << testing::PrintToString(t::navigationStackNames());
    EXPECT_NE(again, report.get());
    EXPECT_EQ(again->mStringUUID(), "QR1702540000009");
    EXPECT_EQ(again->isConverted(), "0");
    // Shown again, the restoration keys are spent.
    EXPECT_FALSE(Util::stringValueForKey(kVCUUIdKey));
}

} // namespace
