/*
 * Tests how the log-upload request builds its webhook card. SetUp fixes the clock, version,
 * channel, device name, IMEI, product id and handset model, so identityLines can rebuild the
 * identity block the markdown must contain. The kind number picks the heading, which identity and
 * extra lines appear, and the webhook token. Unknown kinds give no markdown but still post to the
 * feedback hook. The body wraps the markdown in a single div element of an interactive card.
 */
#include "tests/app/core/CoreTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraServerConfig.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "app/telemetry/ZQUploadLogApi.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DateFormat.h"
#include "tests/app/SeamFakes.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

class UploadLogApiTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::string version;
    std::string time;

    void SetUp() override
    {
        // The settings store must exist before the values below are saved into it.
        Util::createSettingsStoreIfAbsent();
        // 2023-07-01 08:09:10 UTC.
        env.clock().setWallTime(host::Clock::WallTime(std::chrono::seconds(1688198950)));
        // The expected time is formatted from the same fixed wall time, so it matches under
        // whatever time zone the run uses.
        time = host::DateFormat::formatTime(env.clock().wallNow(), "yyyy年MM月dd日 HH:mm:ss");
        version = host::Bundle::main().shortVersion();
        DataManager::sharedInstance().setVersionInfo(json{{"channelNameEn", "Demo"}});
        Util::enSaveForKeyWithStringValue("product_name", "iPhone 11");
        Util::enSaveForKeyWithStringValue("IMEI", "356789012345678");
        Util::enSaveForKeyWithIntValue("product_id", 10086);
        core_test::applyHandset({{"identity", {{"modelIdentifier", "iPhone12,1"}}}});
    }

    std::string identityLines(bool withModel) const
    {
        // Version, time, channel and device name come in this order; the Model line follows only
        // when withModel is set.
        std::string text = "**版本**：v" + version + "\n**时间**：" + time + "\n**渠道**：Demo\n**手机型号**：iPhone 11\n";
        if (withModel)
            text += "**Model**：iPhone12,1\n";
        return text;
    }
};

TEST_F(UploadLogApiTest, CardTextOfEveryKind)
{
    VeltraServerConfig::sharedInstance().setServerState(VeltraServerState::Uat);
    Util::enSaveForKeyWithStringValue("ModelOfA", "A2221");
    const std::string link = "https://bucket.example/apps/inspection-log/x.zip";
    // The region is read from the device, so the expected text follows whatever it reports, empty
    // if nothing.
    const std::string region = Util::deviceRegionCode().value_or("");
    struct Case {
        std::int64_t kind;
        std::string text;
        std::optional<std::string> expected;
    };
    // Kind 1 heads with the report id and has no text line. Kinds 0, 2 and 3 put the text in
    // italics. Kind 4 drops the Model line and adds the small model, product id and region. Kinds
    // 5 and -1 give nullopt.
    const std::vector<Case> cases = {
        {0, "屏幕闪烁", "**问题类型**: 主动反馈\n" + identityLines(true) + "**IMEI**：356789012345678\n*屏幕闪烁*\n\n[点击下载](" + link + ")"},
        {1, "R2023.07", "**报告id**: R2023.07\n" + identityLines(true) + "**IMEI**：356789012345678\n\n[点击下载](" + link + ")"},
        {2, "channel check failed", "**问题类型**: 【UAT】渠道参数配置异常\n" + identityLines(true)
                                         + "**IMEI**：356789012345678\n*channel check failed*\n\n[点击下载](" + link + ")"},
        {3, "crash", "**问题类型**: Crash Report\n" + identityLines(true) + "**IMEI**：356789012345678\n*crash*\n\n[点击下载](" + link + ")"},
        {4, "sim", "**问题类型**: SIM卡配置异常\n" + identityLines(false) + "**小型号**：A2221\n**ProductId**：10086\n**销售区域**："
                       + region + "\n**IMEI**：356789012345678\n*sim*\n\n[点击下载](" + link + ")"},
        {5, "x", std::nullopt},
        {-1, "x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ZQUploadLogApi api(link, c.text, c.kind);
        EXPECT_EQ(api.markdown(), c.expected);
    }
}

TEST_F(UploadLogApiTest, EnvironmentLabelFollowsTheServerState)
{
    for (auto [state, label] : std::vector<std::pair<VeltraServerState, std::string>>{
             {VeltraServerState::Production, "线上"}, {VeltraServerState::Uat, "UAT"}, {VeltraServerState::Development, "DEV"}}) {
        SCOPED_TRACE(label);
        VeltraServerConfig::sharedInstance().setServerState(state);
        ZQUploadLogApi api("u", "d", 2);
        // Only the first line of a kind-2 card carries the bracketed server-state label.
        EXPECT_EQ(api.markdown()->substr(0, api.markdown()->find('\n')), "**问题类型**: 【" + label + "】渠道参数配置异常");
    }
}

TEST_F(UploadLogApiTest, MissingIdentityValuesAreEmptyAndTheRegistryFillsTheSmallModel)
{
    Util::enSaveForKeyWithStringValue("IMEI", "");
    // An empty IMEI and model identifier show as empty values; their lines are not dropped.
    core_test::applyHandset({{"identity", {{"modelIdentifier", ""}}}});
    ZQUploadLogApi feedback("u", "d", 0);
    auto text = *feedback.markdown();
    EXPECT_NE(text.find("**Model**：\n"), std::string::npos) << text;
    EXPECT_NE(text.find("**IMEI**：\n"), std::string::npos) << text;
    ZQUploadLogApi sim("u", "d", 4);
    // This test saves no ModelOfA; the small model shown is A2223.
    EXPECT_NE(sim.markdown()->find("**小型号**：A2223\n"), std::string::npos) << *sim.markdown();
}

TEST_F(UploadLogApiTest, WebhookAndCardOfEachKind)
{
    // With no override, the hook URL is built without any server URL override.
    VeltraServerConfig::sharedInstance().setServerURLOverride(std::nullopt);
    using W = ZQTelemetrySettings::Webhook;
    for (auto [kind, webhook] : std::vector<std::pair<std::int64_t, W>>{
             {0, W::Feedback}, {1, W::ReportId}, {2, W::Configuration}, {3, W::Feedback}, {4, W::Configuration}, {9, W::Feedback}}) {
        SCOPED_TRACE(kind);
        ZQUploadLogApi api("u", "d", kind);
        auto token = ZQTelemetrySettings::webhookToken(webhook);
        // Each token is 36 characters and is appended to the fixed hook path.
        EXPECT_EQ(token.size(), 36u);
        EXPECT_EQ(api.requestUrl(), "https://open.chat-service.example/open-apis/bot/v2/hook/" + token);
        EXPECT_EQ(api.requestMethod(), VeltraRequestMethod::POST);
        EXPECT_EQ(api.requestSerializerType(), VeltraRequestSerializerType::JSON);
        auto body = *api.requestArgument();
        EXPECT_EQ(body["msg_type"], "interactive");
        EXPECT_EQ(body["card"]["config"], (json{{"wide_screen_mode", true}, {"enable_forward", true}}));
        ASSERT_EQ(body["card"]["elements"].size(), 1u);
        EXPECT_EQ(body["card"]["elements"][0]["tag"], "div");
        EXPECT_EQ(body["card"]["elements"][0]["text"]["tag"], "lark_md");
        EXPECT_EQ(body["card"]["elements"][0]["text"]["content"], api.markdown().value_or(""));
        EXPECT_EQ(body["card"]["header"]["title"], (json{{"tag", "plain_text"}, {"content", "iOS新日志"}}));
        // The request adds no header fields of its own.
        EXPECT_TRUE(api.requestHeaderFieldValueDictionary().empty());
    }
    EXPECT_NE(ZQTelemetrySettings::webhookToken(W::Feedback), ZQTelemetrySettings::webhookToken(W::ReportId));
}

} // namespace
