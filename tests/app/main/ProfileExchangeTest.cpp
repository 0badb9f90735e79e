// The device-identity exchange end to end on the simulated phone: the quality-check screen's action
// starts the profile server, the phone installs (or declines) the profile, answers its service, comes
// back and opens the application with the redirect, and the application stores what it carries.
#include "app/core/Util.h"
#include "app/identity/HttpServerConfig.h"
#include "app/main/AppDelegate.h"
#include "app/core/AppSeam.h"
#include "app/main/AppStartupSteps.h"
#include "app/main/ApplicationClasses.h"
#include "app/main/ApplicationSeams.h"
#include "app/qualitycheck/ZQQualityCheckController.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQRoboticServer.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/HandsetScreenProvider.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// The start-up steps without crash reporting, monitoring and analytics; the profile server's stop is
// the application's own.
class QuietSteps : public AppStartupSteps {
public:
    // QuietSteps wraps the steps that were installed before it. Only stopProfileServer reaches the
    // real steps; crash reporting, monitoring, logging and analytics calls do nothing, so the
    // exchange runs without those components.
    explicit QuietSteps(std::shared_ptr<AppStartupSteps> real) : m_real(std::move(real)) {}
    void startCrashReporter(const std::string&, double) override {}
    void startApm(const std::string&, int) override {}
    // Reporting no crash means launch never treats the previous run as crashed.
    bool isCrashed() override { return false; }
    // done runs at once, so any caller waiting for the upload to finish carries on straight away.
    void uploadLog(const std::string&, int, std::function<void()> done) override { done(); }
    void startLogging() override {}
    void startAnalytics(const nlohmann::json&, const nlohmann::json&) override {}
    void trackImei(const std::string&) override {}
    void stopProfileServer() override { m_real->stopProfileServer(); }

private:
    // These are the steps that were current when the wrapper was installed. They are kept so the
    // real stopProfileServer still runs.
    std::shared_ptr<AppStartupSteps> m_real;
};

class ProfileExchangeTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<AppDelegate> app = std::make_shared<AppDelegate>();
    // This counts kImeiInputOkNotification posts. A completed exchange should raise it to exactly
    // 1, and a declined or ignored address should leave it at 0.
    int imeiInputs = 0;
    host::ObserverToken token;

    void SetUp() override
    {
        registerApplicationClasses();
        installApplicationSeams();
        // Both servers listen on loopback with ephemeral ports, so a run never needs a fixed port
        // that another process might hold.
        ServerSocketManager::sharedInstance().setListenAddress("127.0.0.1");
        ServerSocketManager::sharedInstance().setUsesEphemeralPort(true);
        ZQRoboticServer::sharedServer().setListenAddress("127.0.0.1");
        ZQRoboticServer::sharedServer().setUsesEphemeralPort(true);
        // This must follow installApplicationSeams: currentPtr() has to return the application's
        // real steps for QuietSteps to wrap and forward to.
        AppSeam<AppStartupSteps>::install(std::make_shared<QuietSteps>(AppSeam<AppStartupSteps>::currentPtr()));
        token = host::NotificationCenter::defaultCenter().addObserver(std::string(kImeiInputOkNotification),
                                                                       [this](const host::Notification&) { ++imeiInputs; });
    }
    void TearDown() override
    {
        // The profile server is stopped before the application is released. runUntilIdle then lets
        // queued work finish before the socket server is stopped.
        HttpServerConfig::defaultHttpServerConfig().stopHttpServer();
        app.reset();
        env.runUntilIdle();
        ServerSocketManager::sharedInstance().stopServer();
    }
    // profile is a file name in the same folder as the default handset profile, and patch is JSON
    // applied to the current handset. With neither given, the default handset is used.
    void launch(const char* profile = nullptr, const char* patch = nullptr)
    {
        if (profile) {
            auto installed =
                host::device::Handset::installProfile(host::device::defaultProfilePath().parent_path() / profile);
            ASSERT_TRUE(installed.ok()) << installed.error().reason;
            host::ui::HandsetScreenProvider::install();
        }
        if (patch) {
            ASSERT_TRUE(host::device::Handset::current().apply(patch).ok());
        }
        app->launch();
        env.runUntilIdle();
        // IMEI and SERIAL are blanked after launch, so only the exchange under test can make them
        // non-empty.
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
        Util::enSaveForKeyWithStringValue("SERIAL", std::string_view(""));
    }
    void getIMEIAction() { std::make_shared<ZQQualityCheckController>()->getIMEIAction(); }
    // This returns false if no IMEI notification arrives within 30 simulated seconds.
    bool runUntilImeiInput() { return env.runUntil([&] { return imeiInputs > 0; }, host::Seconds(30)); }
};

TEST_F(ProfileExchangeTest, InstalledProfileStoresTheSerialAndImei)
{
    launch();
    getIMEIAction();
    ASSERT_TRUE(runUntilImeiInput());
    // These values are the ones the default simulated handset reports through its profile service.
    EXPECT_EQ(Util::deStringValueForKey("SERIAL"), "F2LZK3MVN72J");
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "356789104512345");
    EXPECT_EQ(host::device::Handset::current().applicationState(), host::device::ApplicationState::Active);
    // Back in the foreground the server is gone, and the exchange is over.
    EXPECT_FALSE(HttpServerConfig::defaultHttpServerConfig().httpServerIsRunning());
    EXPECT_FALSE(HttpServerConfig::defaultHttpServerConfig().isExchangePending());
    EXPECT_EQ(imeiInputs, 1);
}

TEST_F(ProfileExchangeTest, OnAPadTheSerialStandsForTheImei)
{
    // With the ipad.json profile, the serial is stored under both keys.
    launch("ipad.json");
    getIMEIAction();
    ASSERT_TRUE(runUntilImeiInput());
    EXPECT_EQ(Util::deStringValueForKey("SERIAL"), "DMPXK1ABKD6L");
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "DMPXK1ABKD6L");
}

TEST_F(ProfileExchangeTest, DeclinedProfileStoresNothing)
{
    // The patch makes the profile service decline. The phone stays in the background and never
    // opens the application with a redirect.
    launch(nullptr, R"({"profileService": {"answer": "decline"}})");
    getIMEIAction();
    env.runUntilIdle();
    EXPECT_EQ(host::device::Handset::current().applicationState(), host::device::ApplicationState::Background);
    // The application is brought back by hand, because a declined profile does not return to it.
    host::device::Handset::current().enterForeground();
    env.runUntilIdle();
    EXPECT_EQ(Util::deStringValueForKey("SERIAL"), "");
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "");
    EXPECT_EQ(imeiInputs, 0);
    EXPECT_FALSE(HttpServerConfig::defaultHttpServerConfig().httpServerIsRunning());
}

TEST_F(ProfileExchangeTest, AnAddressWithoutAnExchangeIsIgnored)
{
    launch();
    testsupport::LogCapture log;
    // An application address arrives with no exchange pending. It must be logged as ignored
    // exactly once and must store nothing.
    host::device::Handset::current().openApplicationWithURL("mireldaVeltra://serial:F2LXK0ABHG7Fimei:356789012345678");
    env.runUntilIdle();
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "");
    EXPECT_EQ(imeiInputs, 0);
    EXPECT_EQ(log.count("已忽略打开的链接"), 1);
    // Nor a second one after an exchange has been answered.
    getIMEIAction();
    ASSERT_TRUE(runUntilImeiInput());
    // The same address after the exchange has been answered: the IMEI from the exchange stays and
    // the count stays at 1.
    host::device::Handset::current().openApplicationWithURL("mireldaVeltra://serial:F2LXK0ABHG7Fimei:356789012345678");
    env.runUntilIdle();
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "356789104512345");
    EXPECT_EQ(imeiInputs, 1);
}

} // namespace
