/*
 * Drives VeltraMainRequest, the start-up chain, against the stub server. It checks the order of
 * the chain's requests, the headers they carry, what each step stores in settings, DataManager and
 * files, and how each failure reaches RecordingDelegate with a code and a reason. runChain clears
 * the delegate, starts the chain, spins the environment until the delegate reports finished or
 * failed, and then drains the remaining work. Plain tests follow for pieces the chain relies on:
 * the constructor's identity-file and storage work, the version-info channel-parameter check, and
 * ZQGetAppcodeApi's planning of app codes into test items plus a side-key group.
 */
#include "StubTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/KelvoFileTool.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraMainRequest.h"
#include "app/request/ZQGetAppcodeApi.h"
#include "app/request/ZQInspectionVersionInfoApi.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/FileManager.h"
#include "host/net/HttpClient.h"

namespace {

using nlohmann::json;
using stub::Fault;
using testsupport::StubTest;

// Server paths as the stub logs them; the double slash in kTraceId is part of the logged path and
// must match exactly.
const std::string kChannelMatch = "/opt-app-service/channel/match";
const std::string kTraceId = "/opt-app-service//app/trace/get-trace-id";
const std::string kVersionInfo = "/opt-app-service/inspection-version-info";
const std::string kModelMatch = "/opt-app-service/inspection-model-mapping/match-by-rules";
const std::string kAppCodes = "/opt-app-service/app-property-name";
const std::string kPrecheck = "/opt-app-service/bypass-question/detail";

class RecordingDelegate : public VeltraRequestDelegate {
public:
    // Delegate calls in the order they arrived; done() only looks at the last one.
    std::vector<std::string> events;
    std::optional<std::int64_t> failedCode;
    std::string failedReason;
    // Starts true and turns false for good once any call lands off the main queue.
    bool onMain = true;

    void mainRequestFinished() override { note("finished"); }
    void matchByRulesFinished() override { note("matched"); }
    void requestFailed(std::int64_t code, const std::string& reason) override
    {
        note("failed");
        failedCode = code;
        failedReason = reason;
    }
    // finished and failed end a run. matched is an intermediate signal, so a run whose last event
    // is matched is still waiting.
    bool done() const { return !events.empty() && (events.back() == "finished" || events.back() == "failed"); }

private:
    void note(std::string event)
    {
        onMain = onMain && host::DispatchQueue::main().isCurrent();
        events.push_back(std::move(event));
    }
};

class StartupChainTest : public StubTest {
protected:
    // One delegate is shared by the fixture's chain and any second chain a test builds, so all
    // their events land in one list.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<VeltraMainRequest> chain;

    void SetUp() override
    {
        StubTest::SetUp();
        chain = std::make_shared<VeltraMainRequest>();
        chain->setDelegate(delegate);
    }

    void runChain(const std::function<void()>& start)
    {
        delegate->events.clear();
        delegate->failedCode.reset();
        start();
        // Sixty seconds of environment time bound the wait, so a chain that never reports fails
        // the assertion instead of hanging.
        ASSERT_TRUE(env.runUntil([&] { return delegate->done(); }, host::Seconds(60)));
        // Lets work still queued after the final delegate call finish before the test reads the
        // stored state.
        env.runUntilIdle();
    }
    void runAll() { runChain([&] { chain->initAllData(); }); }

    std::vector<std::string> itemKeys()
    {
        std::vector<std::string> keys;
        // A missing need-test list reads as empty, and an item without a jsonKey shows as "?" so
        // that it still takes a slot in the comparison.
        for (const auto& item : DataManager::sharedInstance().getNeedTestItems().value_or(std::vector<BaseTestItemPtr>{}))
            keys.push_back(item->jsonKey().value_or("?"));
        return keys;
    }
};

TEST_F(StartupChainTest, FirstLaunchRunsEveryStepInOrderWithTheExactHeaders)
{
    runAll();
    // matched comes from the model-match step, before the app codes are fetched; finished comes
    // after them.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"matched", "finished"}));
    EXPECT_TRUE(delegate->onMain);
    // A first launch puts the POST channel match in front of the four steps that every launch
    // runs.
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST " + kChannelMatch, "GET " + kTraceId, "GET " + kVersionInfo,
                                                 "POST " + kModelMatch, "POST " + kAppCodes}));

    auto entries = server->requestLog().entries();
    // The channel-match body carries only the device's Wi-Fi IP address.
    EXPECT_EQ(json::parse(entries[0].body), (json{{"ip", Util::getWIFIIPAddress()}}));
    const std::string userAgent = host::net::HttpClient::defaultUserAgent();
    const std::string version = host::Bundle::main().shortVersion();
    // timestamp() is read once here and must equal the header of every request, so the value does
    // not change within a run.
    const std::string timestamp = VeltraBaseApi::timestamp();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].path);
        const auto& h = entries[i].headers;
        EXPECT_EQ(h.value("version"), version);
        EXPECT_EQ(h.value("osVersion"), host::device::Handset::current().systemVersion());
        EXPECT_EQ(h.value("os"), "iOS");
        EXPECT_EQ(h.value("app-id"), "201000");
        EXPECT_EQ(h.value("timestamp"), timestamp);
        EXPECT_EQ(h.value("User-Agent"), userAgent);
        // The trace id goes out from the step after the one that fetched it.
        EXPECT_EQ(h.contains("inspection-trace-id"), i >= 2);
    }
    // The stored trace id is exactly what the third request sent.
    EXPECT_EQ(entries[2].headers.value("inspection-trace-id"), Util::deStringValueForKey(kTraceIdKey).value_or("none"));
    EXPECT_EQ(Util::deStringValueForKey(kTraceIdKey).value_or("").rfind("trace-", 0), 0u);

    // What the steps stored.
    EXPECT_TRUE(Util::boolValueForKey("First_Launch_Tag"));
    EXPECT_EQ(Util::stringValueForKey(kUserAgentKey), userAgent);
    EXPECT_EQ(Util::stringValueForKey("ZQVersionWhenDataLastLoadedKey"), version);
    EXPECT_EQ(Util::intValueForKey("CurrentOprationalCentreId"), 12);
    EXPECT_EQ(Util::deIntValueForKey("product_id"), 10086);
    EXPECT_EQ(DataManager::sharedInstance().getProductName(), "iPhone 11");  // the default profile is an iPhone12,1
    EXPECT_EQ(Util::deIntValueForKey("selectFlag"), 1);
    EXPECT_EQ(Util::deIntValueForKey("inspection_scene"), 1);
    EXPECT_EQ(DataManager::sharedInstance().getChannelName(), "Demo");
    // The app-codes POST sends the stored product id along with an empty answer list on a full
    // run.
    EXPECT_EQ(json::parse(entries[4].body), (json{{"questions", json::array()}, {"productId", 10086}}));
    // The stub offers every item in the registry's order; the Face ID phone has no Home key, and its
    // product no 3D Touch. The key feel goes with the side keys, which stand where the registry has them.
    EXPECT_EQ(itemKeys(), (std::vector<std::string>{"Compass", "GPS", "Bluetooth", "WIFI", "MOBILE_NETWORK", "FrontMic",
                                                    "BackMic", "MicAndSpeaker", "Telephony", "Vibrator", "PSensor",
                                                    "TouchScreen", "FlashLightManual", "Recorder", "GSensor",
                                                    "LightSensorStatus", "FrontCamera", "MainCamera", "FaceId", "USBCharge", "AutoSidekeys", "PressFeeling",
                                                    "WarrantyStatus", "isiCloudLogOut"}));
    // The side-key codes are kept apart in SideKeyTestItems; among the items they appear once, as
    // AutoSidekeys.
    EXPECT_EQ(Util::deArrayForKey("SideKeyTestItems").size(), 4u);
    auto file = KelvoFileTool::getDataFromFilePath(kNeedTestAppcodeListFile, std::nullopt);
    ASSERT_TRUE(file);
    // Every code of the product's list, those of other phones (the Home key, Touch ID) among them.
    EXPECT_EQ(file->size(), 29u);
    // The channel "kelvo" changes nothing.
    EXPECT_TRUE(fakes->overlays->alerts.empty());
    EXPECT_EQ(VeltraServerConfig::sharedInstance().appID(), "201000");
    // One progress overlay is shown and hidden for the whole chain, not one per request.
    EXPECT_EQ(fakes->overlays->progressShown, 1);
    EXPECT_EQ(fakes->overlays->progressHidden, 1);
    // The creation work.
    EXPECT_EQ(Util::stringValueForKey("IntStorageStatus"), "1");
    EXPECT_EQ(Util::stringValueForKey("Model"), Util::platformIdentifierString());
    EXPECT_EQ(Util::stringValueForKey("Brand"), "iPhone");
}

TEST_F(StartupChainTest, LaterLaunchesSkipTheChannelMatchAndKeepTheFirstUserAgent)
{
    runAll();
    // The stored agent is overwritten after the first run to see whether the second run rewrites
    // it.
    Util::saveForKeyWithStringValue(kUserAgentKey, "first-launch-agent");
    server->requestLog().clear();

    // A new chain object, but the First_Launch_Tag stored by the first run makes it skip the
    // channel match.
    auto second = std::make_shared<VeltraMainRequest>();
    second->setDelegate(delegate);
    runChain([&] { second->initAllData(); });
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"matched", "finished"}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET " + kTraceId, "GET " + kVersionInfo, "POST " + kModelMatch,
                                                 "POST " + kAppCodes}));
    EXPECT_EQ(Util::stringValueForKey(kUserAgentKey), "first-launch-agent");
}

TEST_F(StartupChainTest, AnotherChannelReplacesTheAppIdAndSaysSo)
{
    // A channel other than the default makes the chain adopt that channel's appId and raise one
    // alert that names the channel.
    setFixture("gateway/channel_match", {{"code", 200}, {"data", {{"channel", "qmrb"}, {"appId", "209999"}}}});
    runAll();
    EXPECT_EQ(delegate->events.back(), "finished");
    EXPECT_EQ(VeltraServerConfig::sharedInstance().appID(), "209999");
    ASSERT_EQ(fakes->overlays->alerts.size(), 1u);
    EXPECT_EQ(fakes->overlays->alerts[0], (std::vector<std::string>{"提示", "当前渠道为qmrb", "确定"}));
    // Later requests carry the new app id.
    EXPECT_EQ(server->requestLog().entries(kTraceId).at(0).headers.value("app-id"), "209999");
}

TEST_F(StartupChainTest, AFailedChannelMatchStopsTheChainAndIsTriedAgainNextTime)
{
    // The trailing count of 1 limits the fault to one reply, so the second runAll meets a working
    // channel match.
    addFault("*", kChannelMatch, Fault::Kind::Status, 502, nullptr, 0, 1);
    runAll();
    EXPECT_EQ(delegate->failedCode, 502);
    EXPECT_EQ(delegate->failedReason, "Request failed: bad gateway (502)");
    // The first-launch flag is written only after a successful match, so the next launch tries the
    // match again.
    EXPECT_FALSE(Util::hasKeyInUserDefaults("First_Launch_Tag"));
    EXPECT_EQ(paths(), std::vector<std::string>{"POST " + kChannelMatch});
    // The progress overlay is hidden on the failure path too.
    EXPECT_EQ(fakes->overlays->progressHidden, 1);

    runAll();
    EXPECT_EQ(delegate->events.back(), "finished");
    EXPECT_EQ(server->requestLog().entries(kChannelMatch).size(), 2u);
}

TEST_F(StartupChainTest, EachFailureCodeWithItsReason)
{
    // Marks an earlier launch so that the chain starts at the trace-id step.
    Util::saveForKeyWithBoolValue("First_Launch_Tag", true);
    struct Case {
        const char* name;
        std::string path;
        Fault::Kind kind;
        int status;
        json reply;
        std::int64_t code;
        std::string reason;
        std::vector<std::string> events;
    };
    const std::string garbageReason = "The data couldn't be read because it isn't in the correct format.";
    // The trace-id step reports its own code 22 when no trace id comes back, both for an envelope
    // code of 200 without the id and for a rejected code; an HTTP error passes its status through
    // instead. The model step turns 100011 into 100009 and also reports 100009, with an empty
    // reason, for product id 0 or a null product name. For 100001 its reason is the raw reply
    // text. App-code failures follow matched, so both events appear.
    const std::vector<Case> cases = {
        {"trace id: no trace id", kTraceId, Fault::Kind::Json, 200, {{"code", 200}, {"data", json::object()}}, 22, "TraceID 未获取", {"failed"}},
        {"trace id: rejected", kTraceId, Fault::Kind::Json, 200, {{"code", 500}, {"resultMessage", "busy"}}, 22, "TraceID 未获取", {"failed"}},
        {"trace id: HTTP 500", kTraceId, Fault::Kind::Status, 500, nullptr, 500, "Request failed: internal server error (500)", {"failed"}},
        {"version: business code", kVersionInfo, Fault::Kind::Json, 200, {{"code", 100011}, {"resultMessage", "渠道未开通"}}, 100011, "渠道未开通", {"failed"}},
        {"version: 200 without data", kVersionInfo, Fault::Kind::Json, 200, {{"code", 200}, {"reason", "no data"}}, 200, "no data", {"failed"}},
        {"version: garbage", kVersionInfo, Fault::Kind::Garbage, 200, nullptr, 200, garbageReason, {"failed"}},
        {"model: 100001", kModelMatch, Fault::Kind::Json, 200, {{"code", 100001}, {"resultMessage", "未配置"}}, 100001,
         R"({"code":100001,"resultMessage":"未配置"})", {"failed"}},
        {"model: 9999", kModelMatch, Fault::Kind::Json, 200, {{"code", 9999}, {"reason", "稍后再试"}}, 9999, "稍后再试", {"failed"}},
        {"model: 100011 becomes 100009", kModelMatch, Fault::Kind::Json, 200, {{"code", 100011}, {"reason", "x"}}, 100009, "x", {"failed"}},
        {"model: 200 without product", kModelMatch, Fault::Kind::Json, 200, {{"code", 200}, {"data", {{"productId", 0}}}}, 100009, "", {"failed"}},
        {"model: null product name", kModelMatch, Fault::Kind::Json, 200,
         {{"code", 200}, {"data", {{"productId", 5}, {"productName", nullptr}}}}, 100009, "", {"failed"}},
        {"model: dropped", kModelMatch, Fault::Kind::Drop, 0, nullptr, 0, "", {"failed"}},
        {"app codes: rejected", kAppCodes, Fault::Kind::Json, 200, {{"code", 500}, {"reason", "boom"}}, 500, "boom", {"matched", "failed"}},
        {"app codes: no data", kAppCodes, Fault::Kind::Json, 200, {{"code", 200}}, 200, "", {"matched", "failed"}},
        {"app codes: HTTP 503", kAppCodes, Fault::Kind::Status, 503, nullptr, 503, "Request failed: service unavailable (503)", {"matched", "failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->faults().clear();
        fakes->overlays->errors.clear();
        addFault("*", c.path, c.kind, c.status, c.reply);
        runAll();
        EXPECT_EQ(delegate->events, c.events);
        EXPECT_EQ(delegate->failedCode, c.code);
        // The reason for a dropped connection comes from the transport, so only its presence is
        // checked.
        if (c.kind == Fault::Kind::Drop)
            EXPECT_FALSE(delegate->failedReason.empty());
        else
            EXPECT_EQ(delegate->failedReason, c.reason);
        // The chain keeps the failure code readable after the delegate call.
        EXPECT_EQ(chain->reqErrorCode(), c.code);
    }
}

TEST_F(StartupChainTest, TheTraceIdStepShowsTheServersMessageOnlyForARejectedReply)
{
    Util::saveForKeyWithBoolValue("First_Launch_Tag", true);
    addFault("*", kTraceId, Fault::Kind::Json, 200, {{"code", 200}, {"data", {{"other", 1}}}}, 0, 1);
    runAll();
    // A 200 reply that merely lacks the trace id fails without showing anything.
    EXPECT_TRUE(fakes->overlays->errors.empty());
    addFault("*", kTraceId, Fault::Kind::Json, 200, {{"code", 401}, {"resultMessage", "签名错误"}}, 0, 1);
    runAll();
    // Only the rejected reply puts its resultMessage on screen, paired with 2.0.
    ASSERT_EQ(fakes->overlays->errors.size(), 1u);
    EXPECT_EQ(fakes->overlays->errors[0], (std::pair<std::string, double>{"签名错误", 2.0}));
}

TEST_F(StartupChainTest, AuthorisationIsAskedAfterEveryFullLoadAndTheResumptionSkipsIt)
{
    Util::saveForKeyWithBoolValue("First_Launch_Tag", true);
    auto version = server->fixtures().load("gateway/version_info").value();
    // A QR code in the version data makes the chain stop with code 100012 and an empty reason.
    version["data"]["authorization_qr_code"] = {{"token", "t"}, {"qrCode", "payload"}};
    setFixture("gateway/version_info", version);
    Util::saveForKeyWithBoolValue("ZQAuthorizedKey", true); // from an earlier run: removed by the trace-id step

    runAll();
    EXPECT_EQ(delegate->failedCode, 100012);
    EXPECT_EQ(delegate->failedReason, "");
    EXPECT_FALSE(Util::hasKeyInUserDefaults("ZQAuthorizedKey"));

    // The QR screen authorises and posts its reload: the delegate resumes at the model match.
    Util::saveForKeyWithBoolValue("ZQAuthorizedKey", true);
    server->requestLog().clear();
    runChain([&] {
        // setReqErrorCode(-1) comes before firstReqs, which sends only the model match and the app
        // codes, as the cleared log shows.
        chain->setReqErrorCode(-1);
        chain->firstReqs();
    });
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"matched", "finished"}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST " + kModelMatch, "POST " + kAppCodes}));
    // The resumed run keeps the new authorisation, unlike the full run, which removed the earlier
    // one.
    EXPECT_TRUE(Util::boolValueForKey("ZQAuthorizedKey"));
}

TEST_F(StartupChainTest, InvalidChannelParametersFailWithTheirTextAndUploadTheLog)
{
    Util::saveForKeyWithBoolValue("First_Launch_Tag", true);
    auto version = server->fixtures().load("gateway/version_info").value();
    // Two elements and a value other than "0" or "1" both fail; the failing names are joined in
    // declaration order.
    version["data"]["channelParameters"]["isBlockBySIM"] = {"1", "0"};
    version["data"]["channelParameters"]["iCloud"] = {"yes"};
    setFixture("gateway/version_info", version);
    runAll();
    const std::string text = "\n如下渠道参数配置异常：\nisBlockBySIM，iCloud";
    EXPECT_EQ(delegate->failedCode, 1000113);
    EXPECT_EQ(delegate->failedReason, text);
    // The same failure text is also uploaded once, paired with 2.
    ASSERT_EQ(fakes->logUploader->uploads.size(), 1u);
    EXPECT_EQ(fakes->logUploader->uploads[0], (std::pair<std::string, int>{text, 2}));
    // The version information stays stored although it failed its check.
    EXPECT_EQ(DataManager::sharedInstance().getChannelName(), "Demo");
}

TEST_F(StartupChainTest, ThePrecheckStepAsksTheQuestionsOrGoesOnWithoutThem)
{
    Util::saveForKeyWithBoolValue("First_Launch_Tag", true);
    // Envelope code 100014 from the model match sends the chain into the precheck step, which
    // stores the question data it fetched (two entries here) and stops with 100013.
    addFault("*", kModelMatch, Fault::Kind::Json, 200, {{"code", 100014}, {"data", {{"productId", 321}}}});
    runAll();
    EXPECT_EQ(delegate->failedCode, 100013);
    EXPECT_EQ(delegate->failedReason, "");
    EXPECT_EQ(Util::arrayForKey("ORIGINAL_QUESTION_DATA").value_or(json()).size(), 2u);

    // The questionnaire posts its reload: step 4 with the stored product and the answers.
    Util::saveForKeyWithArray("QUESTION_ARRAY", json::array({{{"questionId", 1}, {"option", "是"}}}));
    server->requestLog().clear();
    runChain([&] {
        chain->setReqErrorCode(-1);
        // secondReqs(321) resumes with the given product id and posts the saved answers. Only
        // finished follows, because matched belongs to the model step.
        chain->secondReqs(321);
    });
    EXPECT_EQ(delegate->events, std::vector<std::string>{"finished"});
    EXPECT_EQ(json::parse(server->requestLog().last()->body),
              (json{{"questions", {{{"questionId", 1}, {"option", "是"}}}}, {"productId", 321}}));

    // No questions: the answers are cleared and the app codes are fetched at once.
    setFixture("gateway/precheck_questions", {{"code", 200}, {"data", {{"questions", json::array()}}}});
    server->requestLog().clear();
    runAll();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"finished"});
    EXPECT_EQ(paths().back(), "POST " + kAppCodes);
    // The stored answers are reset to an empty array rather than removed.
    EXPECT_EQ(Util::arrayForKey("QUESTION_ARRAY"), json::array());
}

TEST(StartupChainCreationTest, TheIdentityFileGivesSerialAndImei)
{
    // Each case pairs the identity file's text with the serial and IMEI expected after
    // VeltraMainRequest is constructed. An empty sn, a short IMEI or an IMEI with an embedded
    // newline is not stored. Text that is not a JSON object stores neither value.
    const std::pair<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> cases[] = {
        {R"({"sn":"F2LXK0AAHG7F","imei":"356789012345678"})", {"F2LXK0AAHG7F", "356789012345678"}},
        {R"({"sn":"","imei":"356789012345678"})", {std::nullopt, "356789012345678"}},
        // An IMEI of the wrong format is not taken (the serial still is).
        {R"({"sn":"F2LXK0AAHG7F","imei":"12345"})", {"F2LXK0AAHG7F", std::nullopt}},
        {R"({"sn":"F2LXK0AAHG7F","imei":"35678901234567\n8"})", {"F2LXK0AAHG7F", std::nullopt}},
        {"\xEF\xBB\xBF{\"sn\":\"C39\"}", {"C39", std::nullopt}},
        {R"(["not","an","object"])", {std::nullopt, std::nullopt}},
        {"not json", {std::nullopt, std::nullopt}},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        // A fresh environment for each case keeps values stored by an earlier case from leaking
        // in.
        host::ScopedAppEnvironment env;
        Util::createSettingsStoreIfAbsent();
        ASSERT_TRUE(host::FileManager::writeAtomically(env.container().documents() / "device_info.txt", file));
        // Construction alone reads the file; no method is called.
        VeltraMainRequest request;
        EXPECT_EQ(Util::deStringValueForKey("iOSSerialNo"), expected.first);
        EXPECT_EQ(Util::deStringValueForKey("IMEI"), expected.second);
    }
    // Without the file nothing changes; the storage probe still runs.
    host::ScopedAppEnvironment env;
    Util::createSettingsStoreIfAbsent();
    VeltraMainRequest request;
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), std::nullopt);
    EXPECT_EQ(Util::stringValueForKey("IntStorageStatus"), "1");
    bool matched = false, written = false;
    // testInternalStorage reports through its two out flags as well as through its return value;
    // here both flags are set and test.txt holds "test".
    EXPECT_TRUE(request.testInternalStorage(&matched, &written));
    EXPECT_TRUE(matched && written);
    EXPECT_EQ(host::FileManager::readString(env.container().documents() / "records" / "test.txt"), "test");
}

TEST(VersionInfoValidationTest, ChannelParameterChecks)
{
    host::ScopedAppEnvironment env;
    const json good = {{"isBlockBySIM", {"0"}}, {"hasTarvoEntry", {"1"}}, {"hasMirrorEntry", {"0"}}, {"TarvoExt", json::array()},
                       {"canSelectDetectionItems", {"1"}}, {"iCloud", {"1"}}, {"checkTessaro", {"0"}}, {"isQRCode", {"1"}},
                       {"source", {"1"}}};
    // Copies the good set and replaces one key, or removes the key when given null.
    auto with = [&](const char* key, json value) {
        json params = good;
        if (value.is_null())
            params.erase(key);
        else
            params[key] = std::move(value);
        return json{{"channelParameters", params}};
    };
    const std::string head = "\n如下渠道参数配置异常：\n";
    struct Case {
        const char* name;
        json data;
        std::optional<std::string> message; // nothing: passes
    };
    // In these cases a switch passes with one element of "0" or "1", or with three elements; two
    // elements, an empty list, a missing key or another value fail. source fails only with two
    // elements, and TarvoExt is not checked. Several failures are joined by a full-width comma in
    // declaration order, not input order. A missing or mistyped object and an empty object give
    // different messages.
    const std::vector<Case> cases = {
        {"all good", with("source", {"1"}), std::nullopt},
        {"two elements", with("isBlockBySIM", {"1", "0"}), head + "isBlockBySIM"},
        {"three elements pass", with("isBlockBySIM", {"1", "0", "0"}), std::nullopt},
        {"first not 0 or 1", with("isBlockBySIM", {"yes"}), head + "isBlockBySIM"},
        {"empty switch", with("hasMirrorEntry", json::array()), head + "hasMirrorEntry"},
        {"missing switch", with("isQRCode", nullptr), head + "isQRCode"},
        {"switch 0,1,1 passes", with("checkTessaro", {"0", "1", "1"}), std::nullopt},
        {"source of two", with("source", {"a", "b"}), head + "source"},
        {"empty source passes", with("source", json::array()), std::nullopt},
        {"missing source passes", with("source", nullptr), std::nullopt},
        {"source of three passes", with("source", {"a", "b", "c"}), std::nullopt},
        {"hidden list is not checked", with("TarvoExt", {"x", "y"}), std::nullopt},
        {"several, in declaration order", json{{"channelParameters", {{"isQRCode", {"2"}}, {"isBlockBySIM", {"1", "1"}}}}},
         head + "isBlockBySIM，hasTarvoEntry，hasMirrorEntry，canSelectDetectionItems，iCloud，checkTessaro，isQRCode"},
        {"no parameters", json{{"channelNameEn", "x"}}, "接口调用异常报错: channelParameters is null"},
        {"mistyped parameters", json{{"channelParameters", {{"isQRCode", "1"}}}}, "接口调用异常报错: channelParameters is null"},
        {"empty parameters", json{{"channelParameters", json::object()}}, "配置异常，无渠道参数返回: channelParameters is []"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZQInspectionVersionInfoApi api;
        // A message exists exactly when checkValid returns false.
        EXPECT_EQ(api.checkValid(c.data), !c.message.has_value());
        EXPECT_EQ(api.validCheckDes(), c.message);
    }
}

class AppCodeOrderTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;

    void SetUp() override
    {
        Util::createSettingsStoreIfAbsent();
        // A phone with Touch ID: its registry has the Home-key item.
        ASSERT_TRUE(host::device::Handset::current().apply(json{{"biometrics", {{"type", "touchID"}}}}).ok());
        // Rebuilds the registry after the device profile changes, so that it includes the Home-key
        // item.
        TestManager::sharedInstance().initTestItemArray();
    }

    // Each code gets one value with id 1, so arrayOfModels succeeds for every list built here.
    static std::vector<NewAppCodeModelPtr> codes(const std::vector<std::string>& names)
    {
        json list = json::array();
        for (const auto& name : names)
            list.push_back({{"code", name}, {"name", name + " title"}, {"appPropertyValues", {{{"id", 1}}}}});
        return JsonModel::arrayOfModels<NewAppCodeModel>(list).value();
    }
    static std::vector<std::string> keys(const std::vector<BaseTestItemPtr>& items)
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item->jsonKey().value_or("?"));
        return out;
    }
};

TEST_F(AppCodeOrderTest, TheSideKeyGroupStandsWhereTheFirstSideKeyCame)
{
    struct Case {
        std::vector<std::string> codes;
        std::vector<std::string> items;
        std::vector<std::string> sideKeys;
    };
    // In the first case PowerButton and VolumeUp leave the item list, AutoSidekeys takes
    // PowerButton's place, and HomeButton stays an item. In the second, PressFeeling stays ahead
    // of the group. A code with a suffix, Telephony.Status, maps to Telephony, and an unknown code
    // is dropped.
    const std::vector<Case> cases = {
        {{"WIFI", "PowerButton", "HomeButton", "VolumeUp", "GPS"}, {"WIFI", "AutoSidekeys", "HomeButton", "GPS"}, {"PowerButton", "VolumeUp"}},
        {{"GPS", "PressFeeling", "VolumeDown", "WIFI", "HomeButton"}, {"GPS", "PressFeeling", "AutoSidekeys", "HomeButton", "WIFI"}, {"VolumeDown"}},
        {{"Telephony.Status", "NoSuchItem", "WIFI"}, {"Telephony", "WIFI"}, {}},
        // Without a side-key code the group has no anchor: it goes last.
        {{"HomeButton", "WIFI", "PressFeeling", "GPS"}, {"WIFI", "GPS", "HomeButton", "PressFeeling"}, {}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.codes));
        auto plan = ZQGetAppcodeApi::planAppcodes(codes(c.codes));
        EXPECT_EQ(keys(plan.items), c.items);
        std::vector<std::string> sideKeys;
        for (const auto& entry : plan.sideKeyCodes)
            sideKeys.push_back(entry.at("code").get<std::string>());
        EXPECT_EQ(sideKeys, c.sideKeys);
    }

    // saveAppcodes stores the plan: the side-key codes go to SideKeyTestItems and the items go to
    // DataManager's need-test list.
    ZQGetAppcodeApi::saveAppcodes(codes({"WIFI", "PowerButton", "HomeButton", "VolumeUp", "GPS"}));
    auto stored = Util::deArrayForKey("SideKeyTestItems");
    ASSERT_EQ(stored.size(), 2u);
    // The model's dictionary form: a value's flag is always written.
    EXPECT_EQ(stored[0], (json{{"code", "PowerButton"},
                               {"name", "PowerButton title"},
                               {"appPropertyValues", {{{"id", 1}, {"isSelected", false}}}}}));
    EXPECT_EQ(keys(DataManager::sharedInstance().getNeedTestItems().value()),
              (std::vector<std::string>{"WIFI", "AutoSidekeys", "HomeButton", "GPS"}));
    // The registry's items are shared: the server's names stay as their titles.
    auto registry = TestManager::sharedInstance().testItemArray();
    auto wifi = std::find_if(registry.begin(), registry.end(), [](const auto& i) { return i->jsonKey() == "WIFI"; });
    // Setting the title on the shared item changes the registry entry itself, so the server's name
    // appears there as well.
    EXPECT_EQ((*wifi)->title(), "WIFI title");
}

} // namespace
