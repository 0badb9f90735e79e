// Crashes of the application as its own start-up wires them: the uncaught-exception handler that the
// delegate installs, the crash reporter's record, the log upload of the next launch, and the crash
// guard's reports reaching the delegate.
#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/core/Util.h"
#include "app/main/AppDelegate.h"
#include "app/main/ApplicationClasses.h"
#include "app/request/VeltraServerConfig.h"
#include "app/station/ServerSocketManager.h"
#include "app/telemetry/ZQCrashReporter.h"
#include "app/telemetry/ZQLogManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/foundation/RollingFileSink.h"
#include "host/foundation/Uuid.h"
#include "tests/app/telemetry/LogTestSupport.h"
#include "tests/app/station/StationTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The application as inspection-app starts it, on a given home; the station servers on ephemeral
// loopback ports so that parallel tests never meet.
std::shared_ptr<AppDelegate> startApplication(const std::string& serverURL)
{
    // A test server state: the crash reporter sends every record (production samples a quarter).
    VeltraServerConfig::sharedInstance().setServerState(VeltraServerState::Uat);
    registerApplicationClasses();
    installApplicationServices();
    stationtest::listenOnEphemeralLoopbackPorts();
    EXPECT_TRUE(VeltraServerConfig::sharedInstance().setServerURLOverride(serverURL));
    auto app = std::make_shared<AppDelegate>();
    app->launch();
    return app;
}

// A run that dies on an exception thrown on a worker thread, after the whole start-up. Nothing
// listens at the business address of this run: its requests fail at once on loopback.
void launchAndCrash(const fs::path& home)
{
    host::ScopedAppEnvironment::Options options;
    options.home = home;
    host::ScopedAppEnvironment env(options);
    auto app = startApplication("http://127.0.0.1:9");
    env.runUntilIdle();
    LOG_INFO("the line before the crash");
    std::thread([] { throw std::runtime_error("boom in a worker"); }).join();
}

// A run whose run-loop task throws what the crash guard does not cover (a logic fault, not a misused
// text or collection): the guard lets it go, and it ends the process on the crash path.
void launchAndFailInATask(const fs::path& home)
{
    host::ScopedAppEnvironment::Options options;
    options.home = home;
    host::ScopedAppEnvironment env(options);
    auto app = startApplication("http://127.0.0.1:9");
    env.runUntilIdle();
    LOG_INFO("the line before the fault");
    env.loop().post([] { throw std::logic_error("You must override loadInitDataSuccess in a subclass"); });
    // As in the application's main, nothing above the run loop catches what leaves it.
    [&env]() noexcept { env.runUntilIdle(); }();
}

struct TemporaryHome {
    fs::path path = fs::temp_directory_path() / ("zq-app-crash-" + host::Uuid::generateString());
    TemporaryHome() { fs::create_directories(path); }
    ~TemporaryHome()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(CrashReportTest, ACrashAfterTheStartUpIsReportedWithItsStackByTheNextLaunch)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    TemporaryHome home;
    EXPECT_EXIT(launchAndCrash(home.path), ::testing::KilledBySignal(SIGABRT), "");

    host::ScopedAppEnvironment::Options options;
    options.home = home.path;
    host::ScopedAppEnvironment env(options);
    ASSERT_TRUE(ZQLogManager::isCrashed());
    ASSERT_FALSE(fs::is_empty(ZQCrashReporter::recordsDirectory()));
    stub::StubServer server;
    stub::installBusinessRoutes(server);
    ASSERT_TRUE(server.start().ok());
    auto app = startApplication(server.url());

    auto cardPosts = [&] {
        std::vector<stub::LoggedRequest> posts;
        for (const auto& entry : server.requestLog().entries())
            if (entry.path.rfind("/open-apis/bot/v2/hook/", 0) == 0)
                posts.push_back(entry);
        return posts;
    };
    ASSERT_TRUE(env.runUntil(
        [&] {
            return !ZQLogManager::isCrashed() && !cardPosts().empty()
                   && !server.requestLog().entries("/api/17/crash-report/", "POST").empty();
        },
        host::Seconds(30)))
        << [&] {
               std::string paths;
               for (const auto& entry : server.requestLog().entries())
                   paths += entry.method + " " + entry.path + "\n";
               return paths;
           }();
    env.runUntilIdle();

    // The crash reporter's record of the dead run, with the thrower's call stack.
    auto records = server.requestLog().entries("/api/17/crash-report/", "POST");
    ASSERT_EQ(records.size(), 1u);
    auto record = json::parse(records[0].body);
    EXPECT_EQ(record["exception"]["type"], "std::runtime_error");
    EXPECT_EQ(record["exception"]["value"], "boom in a worker");
    ASSERT_TRUE(record["exception"]["stacktrace"].is_array());
    EXPECT_FALSE(record["exception"]["stacktrace"].empty());
    EXPECT_TRUE(fs::is_empty(ZQCrashReporter::recordsDirectory()));

    // The dead run's log went up once, holding the handler's lines with a stack, and the group chat
    // got the crash card.
    std::vector<stub::LoggedRequest> logPuts;
    for (const auto& entry : server.requestLog().entries())
        if (entry.method == "PUT" && entry.path.find("/apps/inspection-log/") != std::string::npos)
            logPuts.push_back(entry);
    ASSERT_EQ(logPuts.size(), 1u);
    auto entries = logtest::readZip(logPuts[0].body, home.path / "read.bin");
    ASSERT_EQ(entries.size(), 1u);
    const std::string& log = entries[0].content;
    EXPECT_NE(log.find("the line before the crash"), std::string::npos);
    EXPECT_NE(log.find("崩溃exceptionInfo------>"), std::string::npos);
    auto at = log.find("Exception name:std::runtime_error\nException reason:boom in a worker\nException stack :(\n");
    ASSERT_NE(at, std::string::npos) << log;
    // At least one frame follows the opening of the stack.
    auto frames = log.substr(at).find("\n)");
    EXPECT_GT(frames, std::string("Exception name:std::runtime_error\nException reason:boom in a worker\nException stack :(\n").size());

    auto posts = cardPosts();
    ASSERT_EQ(posts.size(), 1u);
    auto content = json::parse(posts[0].body)["card"]["elements"][0]["text"]["content"].get<std::string>();
    EXPECT_EQ(content.rfind("**问题类型**: Crash Report\n", 0), 0u) << content;

    app.reset();
    env.runUntilIdle();
    ServerSocketManager::sharedInstance().stopServer();
    server.stop();
}

TEST(CrashReportTest, AnExceptionTheGuardDoesNotCoverEndsTheRunOnTheCrashPath)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    TemporaryHome home;
    EXPECT_EXIT(launchAndFailInATask(home.path), ::testing::KilledBySignal(SIGABRT), "");

    host::ScopedAppEnvironment::Options options;
    options.home = home.path;
    host::ScopedAppEnvironment env(options);
    EXPECT_TRUE(ZQLogManager::isCrashed()) << "the next launch uploads the log";
    EXPECT_FALSE(fs::is_empty(ZQCrashReporter::recordsDirectory()));
    auto logs = host::RollingFileSink::logFiles(host::RollingFileSink::defaultDirectory(env.container()),
                                                host::RollingFileSink::kDefaultBundleId);
    ASSERT_FALSE(logs.empty());
    std::string log;
    for (const auto& file : logs) {
        std::ifstream in(file.path, std::ios::binary);
        log += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(log.find("the line before the fault"), std::string::npos);
    EXPECT_NE(log.find("崩溃exceptionInfo------>"), std::string::npos) << log;
    EXPECT_NE(log.find("Exception name:std::logic_error\nException reason:You must override loadInitDataSuccess"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("呜呜，发生异常了"), std::string::npos) << "not a failure the guard keeps the run alive for";
}

TEST(CrashReportTest, AnExceptionEscapingATaskReachesTheDelegateAndTheLoopGoesOn)
{
    host::ScopedAppEnvironment env;
    stub::StubServer server;
    stub::installBusinessRoutes(server);
    ASSERT_TRUE(server.start().ok());
    auto app = startApplication(server.url());
    env.runUntilIdle();

    testsupport::LogCapture log;
    bool later = false;
    env.loop().post([] { throw std::out_of_range(std::string("index 3 beyond bounds \xff\xfe")); });
    env.loop().post([&] { later = true; });
    env.runUntilIdle();
    EXPECT_TRUE(later);
    // Logged once, by the delegate, with the exception's reason (its bytes need not be UTF-8).
    EXPECT_EQ(log.count("呜呜，发生异常了"), 1u) << log.text();
    EXPECT_TRUE(log.contains("index 3 beyond bounds")) << log.text();
    EXPECT_TRUE(log.contains("std::out_of_range")) << log.text();
    EXPECT_FALSE(ZQLogManager::isCrashed());

    app.reset();
    env.runUntilIdle();
    ServerSocketManager::sharedInstance().stopServer();
    server.stop();
}

} // namespace
