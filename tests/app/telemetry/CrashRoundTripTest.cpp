/*
 * A death-test round trip across two launches sharing one home directory. The child process starts
 * logging and the crash reporter, with no collection URL, installs the uncaught-exception handler,
 * logs a line and dies from an exception thrown on a worker thread. The parent then launches on
 * the same container against a stub server. It checks that startLogging sees the crashed flag,
 * uploads a zip of the log holding the line and the exception details, posts a crash card to the
 * webhook and clears the flag. Finally it restarts the crash reporter with its normal options and
 * checks that the record the crash left is sent to the crash endpoint and removed.
 */
#include "LogTestSupport.h"

#include "app/telemetry/ZQCoreStartup.h"
#include "app/telemetry/ZQCrashReporter.h"
#include "app/telemetry/ZQUncaughtExceptionHandler.h"
#include "host/foundation/Log.h"
#include "host/foundation/RollingFileSink.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Uuid.h"
#include "tests/support/BusinessStub.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <stdexcept>
#include <thread>

namespace {

using nlohmann::json;

// What a run of the application does before an exception nobody catches ends it.
void runUntilCrash(const std::filesystem::path& home)
{
    host::ScopedAppEnvironment::Options options;
    options.home = home;
    // Home is passed in so the child and the parent's second launch use the same container, user
    // defaults and log directory.
    host::ScopedAppEnvironment env(options);
    Util::createSettingsStoreIfAbsent();
    ZQLogManager::sharedManager().start();
    auto reporter = ZQCrashReporter::optionsForServerState(3);
    // Because nothing can be sent, the crash record stays on disk; the parent later expects
    // exactly one file in the records directory.
    reporter.collectionURL.clear(); // nothing to send in this run
    ZQCrashReporter::shared().start(reporter);
    installUncaughtExceptionHandler();
    LOG_INFO("the line before the crash");
    // The exception escapes the thread function; the death test below expects the process to end
    // by SIGABRT.
    std::thread([] { throw std::runtime_error("boom in a worker"); }).join();
}

TEST(CrashRoundTripTest, ACrashedRunIsUploadedAndAnnouncedByTheNextLaunch)
{
    // In the "fast" style the death test forks, and the child runs runUntilCrash directly without
    // re-executing the test binary.
    GTEST_FLAG_SET(death_test_style, "fast");
    // A unique directory per run, so leftovers from another run cannot supply a crashed flag, a
    // log or a record.
    auto home = std::filesystem::temp_directory_path() / ("zq-crash-" + host::Uuid::generateString());
    std::filesystem::create_directories(home);
    // Removes home however the test ends. The error_code overload keeps a removal failure from
    // throwing out of a destructor.
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{home};

    // The empty pattern leaves the child's stderr unchecked; only the signal matters.
    EXPECT_EXIT(runUntilCrash(home), ::testing::KilledBySignal(SIGABRT), "");

    // The next launch, on the same container.
    host::ScopedAppEnvironment::Options options;
    options.home = home;
    host::ScopedAppEnvironment env(options);
    Util::createSettingsStoreIfAbsent();
    stub::StubServer server;
    ASSERT_TRUE(testsupport::serveBusiness(server));

    // The flag was written by the child into the shared container's defaults, so it survived the
    // crash.
    ASSERT_TRUE(ZQLogManager::isCrashed());
    bool started = false;
    ZQCoreStartup::startLogging([&] { started = true; });
    // startLogging finishes asynchronously, so the loop runs until its completion sets started,
    // for at most 30 seconds.
    ASSERT_TRUE(env.runUntil([&] { return started; }, host::Seconds(30)));
    EXPECT_FALSE(ZQLogManager::isCrashed());

    std::vector<stub::LoggedRequest> puts;
    std::vector<stub::LoggedRequest> posts;
    // PUTs under the inspection-log path are archive uploads; paths starting with the hook prefix
    // are webhook posts. rfind(prefix, 0) == 0 is a starts-with test.
    for (const auto& entry : server.requestLog().entries()) {
        if (entry.method == "PUT" && entry.path.find("/apps/inspection-log/") != std::string::npos)
            puts.push_back(entry);
        if (entry.path.rfind("/open-apis/bot/v2/hook/", 0) == 0)
            posts.push_back(entry);
    }
    ASSERT_EQ(puts.size(), 1u);
    auto logs = host::RollingFileSink::logFiles(host::RollingFileSink::defaultDirectory(env.container()),
                                                host::RollingFileSink::kDefaultBundleId);
    ASSERT_FALSE(logs.empty());
    auto entries = logtest::readZip(puts[0].body, home / "read.bin");
    ASSERT_EQ(entries.size(), 1u);
    // The single zip entry is named after the first file the rolling sink lists in the container.
    EXPECT_EQ(entries[0].name, logs.front().fileName);
    EXPECT_NE(entries[0].content.find("the line before the crash"), std::string::npos);
    EXPECT_NE(entries[0].content.find("崩溃exceptionInfo------>"), std::string::npos);
    EXPECT_NE(entries[0].content.find("Exception name:std::runtime_error\nException reason:boom in a worker"),
              std::string::npos)
        << entries[0].content;

    ASSERT_EQ(posts.size(), 1u);
    auto content = json::parse(posts[0].body)["card"]["elements"][0]["text"]["content"].get<std::string>();
    EXPECT_EQ(content.rfind("**问题类型**: Crash Report\n", 0), 0u) << content;
    EXPECT_NE(content.find("*crash*"), std::string::npos);

    // The crash reporter kept its record and sends it once started.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(ZQCrashReporter::recordsDirectory()),
                            std::filesystem::directory_iterator()),
              1);
    std::optional<int> sent;
    // Full options this time, including the collection URL, so pending records can be sent.
    ZQCrashReporter::shared().start(ZQCrashReporter::optionsForServerState(3));
    ZQCrashReporter::shared().sendPendingRecords([&](int count) { sent = count; });
    ASSERT_TRUE(env.runUntil([&] { return sent.has_value(); }, host::Seconds(30)));
    auto crashPosts = server.requestLog().entries("/api/17/crash-report/", "POST");
    ASSERT_GE(crashPosts.size(), 1u);
    auto record = json::parse(crashPosts[0].body);
    EXPECT_EQ(record["exception"]["type"], "std::runtime_error");
    EXPECT_EQ(record["exception"]["value"], "boom in a worker");
    EXPECT_EQ(record["environment"], "develop");
    EXPECT_TRUE(crashPosts[0].headers.get("X-Crash-Key").has_value());
    // A record that has been sent is deleted from disk.
    EXPECT_TRUE(std::filesystem::is_empty(ZQCrashReporter::recordsDirectory()));
    server.stop();
}

} // namespace
