/*
 * Tests ZQLogManager against the stub business server set up by LogStubTest. An upload packs the
 * current log file into a zip outside Documents, PUTs it to storage under apps/inspection-log/ and
 * then posts a card with a download link to a chat webhook chosen by the upload kind. The
 * completion receives either a URL on success or an optional message on failure. Other tests cover
 * archive names built from report IDs and serial numbers, how the chat reply decides the outcome,
 * and failures of the chat, the storage and the packing step. The rest cover the crashed flag at
 * startup, the startup banner and clearLog.
 */
#include "LogTestSupport.h"

#include "app/telemetry/ZQCoreStartup.h"
#include "host/device/Handset.h"
#include "tests/app/core/CoreTestSupport.h"

#include <regex>
#include "app/telemetry/ZQTelemetrySettings.h"
#include "app/telemetry/ZQUploadLogApi.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using logtest::LogStubTest;
using logtest::UploadOutcome;
using nlohmann::json;

class LogManagerTest : public LogStubTest {
protected:
    // The shared singleton, so its file sink and request log persist across calls within a test.
    ZQLogManager& manager() { return ZQLogManager::sharedManager(); }
};

TEST_F(LogManagerTest, FeedbackUploadPacksTheCurrentLogAndAnnouncesIt)
{
    manager(); // the file sink comes with the manager
    LOG_INFO("a line that must travel with the log");
    // Kept so the zip entry's name can be compared with the live log file.
    auto logName = manager().currentLogFilePath().filename().string();
    ASSERT_FALSE(logName.empty());

    UploadOutcome outcome;
    // The hint text becomes the card's italic body, checked below as *…*.
    manager().uploadWithHint("屏幕有问题", outcome.completion());
    ASSERT_TRUE(waitFor(outcome));

    ASSERT_TRUE(outcome.url.has_value()) << outcome.message.value_or("(nil)");
    // On success only the URL is set; no message comes with it.
    EXPECT_FALSE(outcome.message.has_value());
    EXPECT_NE(outcome.url->find("apps/inspection-log/"), std::string::npos) << *outcome.url;

    auto puts = logPuts();
    ASSERT_EQ(puts.size(), 1u);
    auto entries = logtest::readZip(puts[0].body, env.container().home() / "read.bin");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, logName);
    EXPECT_NE(entries[0].content.find("a line that must travel with the log"), std::string::npos);

    auto posts = webhookPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/open-apis/bot/v2/hook/"
                  + ZQTelemetrySettings::webhookToken(ZQTelemetrySettings::Webhook::Feedback));
    auto card = json::parse(posts[0].body);
    auto content = card["card"]["elements"][0]["text"]["content"].get<std::string>();
    EXPECT_NE(content.find("*屏幕有问题*"), std::string::npos);
    // The card links the same URL the completion returned, as a markdown link.
    EXPECT_NE(content.find("[点击下载](" + *outcome.url + ")"), std::string::npos);
    // The chat service is not the business's: none of the common headers go there.
    for (const char* header : {"app-id", "timestamp", "nuvra", "inspection-trace-id"})
        EXPECT_FALSE(posts[0].headers.get(header).has_value()) << header;

    // The archive was packed outside Documents and is gone.
    EXPECT_TRUE(zipsInContainer().empty());
}

TEST_F(LogManagerTest, ReportIdUploadNamesTheArchiveAfterTheIdAndUsesWebhookA)
{
    UploadOutcome outcome;
    // The archive name stops at the first '.', giving R2023.zip, while the card shows the full ID
    // R2023.07.
    manager().uploadWithAiReportId("R2023.07", outcome.completion());
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome.url.has_value()) << outcome.message.value_or("(nil)");
    auto puts = logPuts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts[0].path.find("/apps/inspection-log/R2023.zip"), std::string::npos) << puts[0].path;
    auto posts = webhookPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/open-apis/bot/v2/hook/"
                  + ZQTelemetrySettings::webhookToken(ZQTelemetrySettings::Webhook::ReportId));
    auto content = json::parse(posts[0].body)["card"]["elements"][0]["text"]["content"].get<std::string>();
    EXPECT_EQ(content.rfind("**报告id**: R2023.07\n", 0), 0u) << content;
}

TEST_F(LogManagerTest, ArchiveNamesKeepOnlySafeCharacters)
{
    struct Case {
        std::string reportId;
        std::string expected; // empty: a generated name
    };
    // Names keep the part before the first '.', with only letters, digits, '-' and '_'.
    // "A-1_b.x.y" gives A-1_b.zip, "ab/../cd" gives ab.zip, and "x y;rm -rf" drops the spaces and
    // ';' to give xyrm-rf.zip. "../../etc/passwd" and "" leave nothing, so they fall back to a
    // generated name.
    for (const auto& c : std::vector<Case>{
             {"R2023.07", "R2023.zip"},
             {"R2023", "R2023.zip"},
             {"A-1_b.x.y", "A-1_b.zip"},
             {"../../etc/passwd", ""},
             {"ab/../cd", "ab.zip"},
             {"x y;rm -rf", "xyrm-rf.zip"},
             {"", ""},
         }) {
        SCOPED_TRACE(c.reportId);
        auto name = ZQLogManager::archiveNameForReportId(c.reportId);
        if (c.expected.empty()) {
            // Generated names are 36 characters of uppercase hex and hyphens, then '_', digits and
            // .zip.
            EXPECT_TRUE(std::regex_match(name, std::regex("[0-9A-F-]{36}_[0-9]+\\.zip"))) << name;
        } else {
            EXPECT_EQ(name, c.expected);
        }
    }
    EXPECT_TRUE(std::regex_match(ZQLogManager::uniqueArchiveName(), std::regex("[0-9A-F-]{36}_[0-9]+\\.zip")));
}

TEST_F(LogManagerTest, ChatReplyDecidesTheOutcome)
{
    struct Case {
        // Picks the webhook, as the fault path below maps it: 1 is ReportId, 2 and 4 are
        // Configuration, and any other kind is Feedback.
        std::int64_t kind;
        json reply;
        bool success;
        std::optional<std::string> message;
    };
    // For kinds other than 1, success needs StatusCode absent or 0, as a number or as the text
    // "0"; a nonzero code fails and passes errmsg on as the message when there is one. Kind 1
    // succeeds only on errmsg "ok", so StatusCode 0 alone fails. A reply that is not an object
    // fails with no message.
    const std::vector<Case> cases = {
        {0, json::object(), true, std::nullopt},
        {0, {{"StatusCode", 0}}, true, std::nullopt},
        {3, {{"StatusCode", "0"}}, true, std::nullopt},
        {2, {{"StatusCode", 19001}, {"errmsg", "token invalid"}}, false, "token invalid"},
        {4, {{"StatusCode", 7}}, false, std::nullopt},
        {1, {{"errmsg", "ok"}}, true, std::nullopt},
        {1, {{"StatusCode", 0}}, false, std::nullopt},
        {1, {{"errmsg", "rate limited"}}, false, "rate limited"},
        {0, json::array({1, 2}), false, std::nullopt},
        {1, json("ok"), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump() + " kind " + std::to_string(c.kind));
        server->faults().clear();
        addFault("POST", "*", stub::Fault::Kind::Json, 200, c.reply);
        // The storage side must still answer normally: only the webhook is faulted.
        stub::Fault fault;
        server->faults().clear();
        fault.method = "POST";
        // The fault matches only the webhook this kind posts to, so storage keeps its normal
        // answers.
        fault.path = "/open-apis/bot/v2/hook/" + ZQTelemetrySettings::webhookToken(
            c.kind == 1 ? ZQTelemetrySettings::Webhook::ReportId
                        : (c.kind == 2 || c.kind == 4 ? ZQTelemetrySettings::Webhook::Configuration
                                                       : ZQTelemetrySettings::Webhook::Feedback));
        fault.kind = stub::Fault::Kind::Json;
        fault.status = 200;
        fault.json = c.reply;
        server->faults().add(fault);

        UploadOutcome outcome;
        manager().uploadLog("text", c.kind, outcome.completion());
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.url.has_value(), c.success);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST_F(LogManagerTest, ChatRequestFailureAndStorageFailureReportTheError)
{
    // The Feedback webhook answers 502 while storage still succeeds.
    addFault("POST", "/open-apis/bot/v2/hook/" + ZQTelemetrySettings::webhookToken(ZQTelemetrySettings::Webhook::Feedback),
             stub::Fault::Kind::Status, 502);
    core_test::LogCapture capture;
    UploadOutcome chat;
    manager().uploadWithHint("x", chat.completion());
    ASSERT_TRUE(waitFor(chat));
    EXPECT_FALSE(chat.url.has_value());
    // The webhook's token is a secret: the failed request's log line masks it.
    EXPECT_TRUE(capture.contains("/open-apis/bot/v2/hook/")) << capture.text();
    // The hook path is logged but the token itself never appears.
    EXPECT_FALSE(capture.contains(ZQTelemetrySettings::webhookToken(ZQTelemetrySettings::Webhook::Feedback)));
    ASSERT_TRUE(chat.message.has_value());
    // The failure message carries the HTTP status.
    EXPECT_NE(chat.message->find("502"), std::string::npos) << *chat.message;

    server->faults().clear();
    // Storage credentials cannot be fetched, so the upload fails before anything is posted.
    addFault("GET", "/opt-app-service/inspection/upload-info", stub::Fault::Kind::Status, 500);
    UploadOutcome storage;
    manager().uploadWithHint("x", storage.completion());
    ASSERT_TRUE(waitFor(storage));
    EXPECT_FALSE(storage.url.has_value());
    // The one post is the first upload's attempt, which the stub logged before answering 502; this
    // second upload adds none.
    EXPECT_TRUE(webhookPosts().size() == 1u) << "no announcement without a stored archive";
}

TEST_F(LogManagerTest, APackingFailureStillCallsTheCompletion)
{
    // Created before tmp is broken, so the log file sink already exists.
    manager();
    // tmp/ is where archives are packed: make it impossible to create one there.
    auto tmp = env.container().tmp();
    std::filesystem::remove_all(tmp);
    // Writes a regular file at tmp's path, so no directory or zip can be created under it.
    std::ofstream(tmp) << "not a directory";

    // Kinds 0 and 3 both end in the packing failure message rather than hanging.
    for (int kind : {0, 3}) {
        SCOPED_TRACE(kind);
        UploadOutcome outcome;
        manager().uploadLog("crash", kind, outcome.completion());
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_FALSE(outcome.url.has_value());
        EXPECT_EQ(outcome.message, std::string(kLogPackFailedMessage));
    }
    std::optional<bool> gotBytes;
    // gotBytes stays nullopt if the callback is never called; false means it was called with bytes
    // or name missing.
    manager().zipData("log", [&](auto data, auto name) { gotBytes = data.has_value() && name.has_value(); });
    EXPECT_EQ(gotBytes, false);
    UploadOutcome station;
    manager().uploadWithSerialNo("C02XYZ", station.completion());
    ASSERT_TRUE(waitFor(station));
    EXPECT_EQ(station.message, std::string(kLogPackFailedMessage));
    // No failed pack reaches storage.
    EXPECT_TRUE(logPuts().empty());
}

TEST_F(LogManagerTest, ACrashLogThatCannotBePackedStaysForTheNextLaunch)
{
    manager();
    auto tmp = env.container().tmp();
    std::filesystem::remove_all(tmp);
    std::ofstream(tmp) << "not a directory";
    host::UserDefaults::standard().setBool(kIsCrashedKey, true);

    bool started = false;
    ZQCoreStartup::startLogging([&] { started = true; });
    ASSERT_TRUE(env.runUntil([&] { return started; }, host::Seconds(30))) << "logging starts all the same";
    // The crash log was not uploaded, so the flag stays set and the next launch tries again.
    EXPECT_TRUE(ZQLogManager::isCrashed());
    EXPECT_TRUE(logPuts().empty());
    EXPECT_TRUE(webhookPosts().empty());
}

TEST_F(LogManagerTest, ZipDataLeavesNoArchiveBehind)
{
    LOG_INFO("station line");
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::string> name;
    // The assertions follow right after the call with no loop run, so the callback must run before
    // zipData returns.
    manager().zipData("log", [&](auto data, auto fileName) {
        bytes = std::move(data);
        name = std::move(fileName);
    });
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(name.has_value());
    auto entries = logtest::readZip(std::string(bytes->begin(), bytes->end()), env.container().home() / "read.bin");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, manager().currentLogFilePath().filename().string());
    // The packed archive is deleted once its bytes are handed over.
    EXPECT_TRUE(zipsInContainer().empty());
}

TEST_F(LogManagerTest, StartClearsTheFlagAndWritesTheBanner)
{
    core_test::LogCapture capture;
    host::UserDefaults::standard().setBool(kIsCrashedKey, true);
    DataManager::sharedInstance().setVersionInfo(json{{"channelNameEn", "Demo"}});
    // Battery level 0.5 shows up in the banner as 50.00%.
    host::device::Handset::current().setBattery(host::device::BatteryState::Unplugged, 0.5);
    ASSERT_TRUE(ZQLogManager::isCrashed());
    // start clears the crashed flag and writes the banner built from bundle version, channel,
    // system name and version.
    manager().start();
    EXPECT_FALSE(ZQLogManager::isCrashed());
    auto& handset = host::device::Handset::current();
    EXPECT_TRUE(capture.contains("【Dorvane】iOS App Started Log \nversion:" + host::Bundle::main().shortVersion()
                                 + " \nchannel:Demo \nosVersion:" + handset.identity().systemName + " "
                                 + handset.systemVersion()))
        << capture.text();
    EXPECT_TRUE(capture.contains("当前电量:50.00%")) << capture.text();
    // start also switches battery monitoring on.
    EXPECT_TRUE(handset.batteryMonitoringEnabled());
}

TEST_F(LogManagerTest, StartupUploadsACrashedRunsLogBeforeStarting)
{
    host::UserDefaults::standard().setBool(kIsCrashedKey, true);
    bool started = false;
    ZQCoreStartup::startLogging([&] { started = true; });
    // With the flag set, startup uploads the crash log first, so the completion cannot have run
    // yet.
    EXPECT_FALSE(started);
    ASSERT_TRUE(env.runUntil([&] { return started; }, host::Seconds(30)));
    EXPECT_FALSE(ZQLogManager::isCrashed());
    auto posts = webhookPosts();
    ASSERT_EQ(posts.size(), 1u);
    auto content = json::parse(posts[0].body)["card"]["elements"][0]["text"]["content"].get<std::string>();
    EXPECT_EQ(content.rfind("**问题类型**: Crash Report\n", 0), 0u) << content;
    // Crashed-run uploads use "crash" as the hint, so it appears alone on a line in italics.
    EXPECT_NE(content.find("\n*crash*\n"), std::string::npos) << content;
}

TEST_F(LogManagerTest, ClearLogKeepsOnlyTheFileSink)
{
    manager();
    ASSERT_TRUE(host::Logger::current().hasConsoleSink());
    manager().clearLog();
    EXPECT_FALSE(host::Logger::current().hasConsoleSink());
    ASSERT_TRUE(manager().fileLogger());
    LOG_INFO("after clearing");
    // Reads the file directly: the line reaching it shows that the file sink survived clearLog.
    std::ifstream in(manager().currentLogFilePath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("after clearing"), std::string::npos);
}

TEST_F(LogManagerTest, StationUploadGoesToTheMachinesStorageWithASafeSerial)
{
    UploadOutcome outcome;
    // "C02/../X Y" comes out with no "..", and the slashes, dots and space are dropped to give
    // C02XY.
    manager().uploadWithSerialNo("C02/../X Y", outcome.completion());
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome.url.has_value()) << outcome.message.value_or("(nil)");
    EXPECT_EQ(outcome.url->find(".."), std::string::npos) << *outcome.url;
    EXPECT_NE(outcome.url->find("C02XY"), std::string::npos) << *outcome.url;
    // Serial uploads post no webhook card and leave no zip behind.
    EXPECT_TRUE(webhookPosts().empty());
    EXPECT_TRUE(zipsInContainer().empty());
}

} // namespace
