// The start-up steps as the application runs them: what the real crash reporter, request monitoring
// and analytics client are started with, and the crashed run's log sent before logging starts.
#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/apm/KQApmSDK.h"
#include "app/core/AppSeam.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/main/AppDelegate.h"
#include "app/main/AppStartupSteps.h"
#include "app/main/ApplicationClasses.h"
#include "app/main/ApplicationSeams.h"
#include "app/request/VeltraServerConfig.h"
#include "app/station/ServerSocketManager.h"
#include "app/telemetry/ZQAnalyticsClient.h"
#include "app/telemetry/ZQCrashReporter.h"
#include "app/telemetry/ZQLogManager.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/AppEnvironment.h"
#include "tests/app/station/StationTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;

// Each test gets a stub business server with its routes installed. The application's server URL is
// overridden to point at that stub, and the window exists before any launch.
class StartupStepsTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    stub::StubServer server;
    std::shared_ptr<AppDelegate> app = std::make_shared<AppDelegate>();

    void SetUp() override
    {
        registerApplicationClasses();
        installApplicationSeams();
        // Loopback ephemeral ports keep the station listeners from binding fixed ports during a
        // run.
        stationtest::listenOnEphemeralLoopbackPorts();
        stub::installBusinessRoutes(server);
        ASSERT_TRUE(server.start().ok());
        // The override returns false when it is refused. The assertion then stops the test before
        // any request can go to a real server.
        ASSERT_TRUE(VeltraServerConfig::sharedInstance().setServerURLOverride(server.url()));
        app->makeWindow();
    }

    void TearDown() override
    {
        app.reset();
        env.runUntilIdle();
        ServerSocketManager::sharedInstance().stopServer();
        server.stop();
    }

    // This collects PUT requests whose path contains /apps/inspection-log/ anywhere. Those are the
    // crash-log uploads.
    std::vector<stub::LoggedRequest> logPuts()
    {
        std::vector<stub::LoggedRequest> out;
        for (const auto& entry : server.requestLog().entries())
            if (entry.method == "PUT" && entry.path.find("/apps/inspection-log/") != std::string::npos)
                out.push_back(entry);
        return out;
    }

    std::vector<stub::LoggedRequest> webhookPosts()
    {
        std::vector<stub::LoggedRequest> out;
        // rfind with position 0 can only match at the start, so this is a prefix test on the
        // webhook path.
        for (const auto& entry : server.requestLog().entries())
            if (entry.path.rfind("/open-apis/bot/v2/hook/", 0) == 0)
                out.push_back(entry);
        return out;
    }
};

TEST_F(StartupStepsTest, TheRealComponentsAreStartedWithWhatTheDelegateDecided)
{
    // Each case gives a server state and the crash-reporter environment, sample rate and
    // monitoring state that the delegate should derive from it.
    struct Case {
        VeltraServerState state;
        std::string environment;
        double sampleRate;
        std::uint64_t apmState;
    };
    // The channel name set here is expected back as the app_channel super property.
    DataManager::sharedInstance().setVersionInfo(json{{"channelNameEn", "Demo"}});
    const json launchOptions = {{"url", "mireldaVeltra://opened"}};
    // Production should give "production" at 0.25 with monitoring state 2, and UAT should give
    // "develop" at 1.0 with state 1. The same delegate launches once per case, and the second
    // launch's options replace the first.
    for (const auto& c : std::vector<Case>{{VeltraServerState::Production, "production", 0.25, 2},
                                           {VeltraServerState::Uat, "develop", 1.0, 1}}) {
        SCOPED_TRACE(c.environment);
        VeltraServerConfig::sharedInstance().setServerState(c.state);
        ASSERT_TRUE(app->didFinishLaunchingWithOptions(launchOptions));

        auto& reporter = ZQCrashReporter::shared();
        ASSERT_TRUE(reporter.isStarted());
        EXPECT_EQ(reporter.options().environment, c.environment);
        EXPECT_DOUBLE_EQ(reporter.options().sampleRate, c.sampleRate);
        EXPECT_EQ(reporter.options().collectionURL, ZQTelemetrySettings::crashCollectionURL());
        EXPECT_EQ(reporter.options().publicKey, ZQTelemetrySettings::crashPublicKey());
        EXPECT_FALSE(reporter.options().debug);
        EXPECT_FALSE(reporter.options().autoSessionTracking);

        EXPECT_EQ(KQApmSDK::shared().appName(), "Veltra-iOS");
        EXPECT_EQ(KQApmSDK::shared().serverState(), c.apmState);

        auto& analytics = ZQAnalyticsClient::sharedInstance();
        ASSERT_TRUE(analytics.isStarted());
        EXPECT_EQ(analytics.options().serverURL, ZQTelemetrySettings::analyticsCollectionURL());
        // The launch options reach the analytics client exactly as the delegate received them.
        EXPECT_EQ(analytics.options().launchOptions, launchOptions);
        EXPECT_FALSE(analytics.options().debugMode);
        EXPECT_EQ(analytics.options().flushInterval, 0);
        EXPECT_EQ(analytics.options().flushBulkSize, 0u);
        EXPECT_EQ(analytics.superProperties(),
                  (json{{"app_name", "vel_tra"}, {"platform", "ios"}, {"app_channel", "Demo"}, {"user_key", "0"}}));
        EXPECT_EQ(analytics.autoTrackMask(), 15u);
    }
}

// The server state is set to production, yet the steps are called with development-style
// arguments. The components must report the arguments, not anything derived from the state.
TEST_F(StartupStepsTest, TheApplicationsStepsUseWhatTheyAreGivenWhateverTheServerState)
{
    // A production server state: nothing but the arguments may pick what the components get.
    VeltraServerConfig::sharedInstance().setServerState(VeltraServerState::Production);
    // These are the application's own steps from installApplicationSeams, with no wrapper, so the
    // real components get started.
    auto& steps = AppSeam<AppStartupSteps>::current();

    steps.startCrashReporter("develop", 0.5);
    EXPECT_EQ(ZQCrashReporter::shared().options().environment, "develop");
    EXPECT_DOUBLE_EQ(ZQCrashReporter::shared().options().sampleRate, 0.5);

    steps.startApm("Veltra-Test", 1);
    EXPECT_EQ(KQApmSDK::shared().appName(), "Veltra-Test");
    EXPECT_EQ(KQApmSDK::shared().serverState(), 1u);

    const json properties = {{"app_name", "other"}, {"app_channel", "Given"}};
    steps.startAnalytics(properties, json{{"k", 1}});
    // The super properties are stored as given: no platform, user key or channel from the version
    // info is added.
    EXPECT_EQ(ZQAnalyticsClient::sharedInstance().superProperties(), properties);
    EXPECT_EQ(ZQAnalyticsClient::sharedInstance().options().launchOptions, (json{{"k", 1}}));
}

TEST_F(StartupStepsTest, AfterACrashTheLogIsSentBeforeLoggingStarts)
{
    // The flag is set before launch so that didFinishLaunchingWithOptions takes the crashed-run
    // path.
    Util::saveForKeyWithBoolValue("isCrashed", true);
    testsupport::LogCapture log;
    app->didFinishLaunchingWithOptions();
    // The upload is on its way: logging has not started, the flag stands.
    EXPECT_EQ(log.count("iOS App Started Log"), 0u);
    EXPECT_TRUE(ZQLogManager::isCrashed());
    // Logging starts only once the upload completes. After that the flag is cleared, exactly one
    // log PUT exists and one webhook post has been sent.
    ASSERT_TRUE(env.runUntil([&] { return log.count("iOS App Started Log") == 1; }, host::Seconds(30))) << log.text();
    EXPECT_FALSE(ZQLogManager::isCrashed());
    EXPECT_EQ(logPuts().size(), 1u);
    auto posts = webhookPosts();
    ASSERT_EQ(posts.size(), 1u);
    // The card's first element carries the report text. json::parse throws if the body is not
    // JSON.
    auto content = json::parse(posts[0].body)["card"]["elements"][0]["text"]["content"].get<std::string>();
    // The text must begin with the problem-type header, tested as a prefix with rfind at position
    // 0.
    EXPECT_EQ(content.rfind("**问题类型**: Crash Report\n", 0), 0u) << content;
    EXPECT_NE(content.find("\n*crash*\n"), std::string::npos) << content;
}

TEST_F(StartupStepsTest, ACrashLogThatCannotBePackedStaysForTheNextLaunch)
{
    // tmp/ is where archives are packed: make it impossible to create one there.
    auto tmp = env.container().tmp();
    // tmp is replaced by a regular file of the same name, so nothing can be created beneath it.
    std::filesystem::remove_all(tmp);
    std::ofstream(tmp) << "not a directory";
    Util::saveForKeyWithBoolValue("isCrashed", true);
    testsupport::LogCapture log;
    app->didFinishLaunchingWithOptions();
    ASSERT_TRUE(env.runUntil([&] { return log.count("iOS App Started Log") == 1; }, host::Seconds(30)))
        << "logging starts all the same";
    EXPECT_EQ(log.count("崩溃日志压缩失败，下次启动再上传"), 1u);
    // The flag is left set so the next launch tries the upload again. Neither an upload nor a
    // webhook post happens.
    EXPECT_TRUE(ZQLogManager::isCrashed());
    EXPECT_TRUE(logPuts().empty());
    EXPECT_TRUE(webhookPosts().empty());
}

} // namespace
