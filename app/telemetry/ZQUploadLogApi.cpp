/*
 * Builds the request that announces an uploaded log to a chat bot. requestUrl picks the webhook
 * token for the log's kind. requestArgument wraps the markdown text in an interactive card.
 * markdown assembles that text from the app version, the current wall time, the channel, device
 * values, and the object's description and URL. The text is rebuilt on every call, so the time
 * shown is the moment the request body is built.
 */
#include "app/telemetry/ZQUploadLogApi.h"

#include "app/core/DataManager.h"
#include "app/core/KelvoHardwareInfo.h"
#include "app/core/Util.h"
#include "app/request/VeltraServerConfig.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DateFormat.h"

#include <fmt/format.h>

namespace {

// Whatever Util::isEmpty counts as empty, an absent value included, becomes an empty string, so
// the formatted lines never dereference an absent optional.
std::string orEmpty(const std::optional<std::string>& text) { return Util::isEmpty(text) ? std::string() : *text; }

// Any server state other than Uat and Production falls through to the "DEV" label.
std::string environmentLabel()
{
    switch (VeltraServerConfig::sharedInstance().serverState()) {
    case VeltraServerState::Uat: return "UAT";
    case VeltraServerState::Production: return "线上";
    default: return "DEV";
    }
}

} // namespace

ZQUploadLogApi::ZQUploadLogApi(std::string logUrl, std::string descrip, std::int64_t logType)
    : m_logUrl(std::move(logUrl)), m_descrip(std::move(descrip)), m_logType(logType)
{
}

ZQUploadLogApi::ZQUploadLogApi(std::string logUrl, std::string descrip)
    : ZQUploadLogApi(std::move(logUrl), std::move(descrip), 0)
{
}

std::string ZQUploadLogApi::requestUrl()
{
    // Feedback is the default webhook, so Feedback, Crash and any out-of-range kind post there.
    // ReportId has its own webhook, and ChannelParams and SimConfig share the configuration one.
    auto webhook = ZQTelemetrySettings::Webhook::Feedback;
    if (m_logType == static_cast<std::int64_t>(ZQUploadLogType::ReportId))
        webhook = ZQTelemetrySettings::Webhook::ReportId;
    else if (m_logType == static_cast<std::int64_t>(ZQUploadLogType::ChannelParams)
             || m_logType == static_cast<std::int64_t>(ZQUploadLogType::SimConfig))
        webhook = ZQTelemetrySettings::Webhook::Configuration;
    // The token is appended straight after the path's trailing slash, with no separator added.
    return ZQTelemetrySettings::chatServiceBase() + std::string(kWebhookPath) + ZQTelemetrySettings::webhookToken(webhook);
}

std::optional<nlohmann::json> ZQUploadLogApi::requestArgument()
{
    // For a kind outside 0 to 4, markdown gives nothing, so the card is still posted, with empty
    // content.
    nlohmann::json element = {{"tag", "div"}, {"text", {{"tag", "lark_md"}, {"content", markdown().value_or("")}}}};
    return nlohmann::json{
        {"msg_type", "interactive"},
        {"card",
         {{"config", {{"wide_screen_mode", true}, {"enable_forward", true}}},
          {"elements", nlohmann::json::array({element})},
          {"header", {{"title", {{"tag", "plain_text"}, {"content", kCardTitle}}}}}}},
    };
}

std::optional<std::string> ZQUploadLogApi::markdown() const
{
    // This guards the cast below: the switch has no default, so an out-of-range kind would
    // otherwise match no case and produce no lines.
    if (m_logType < 0 || m_logType > 4)
        return std::nullopt;
    const std::string version = host::Bundle::main().shortVersion();
    const std::string time = host::DateFormat::formatTime(host::AppEnvironment::current().clock().wallNow(),
                                                          "yyyy年MM月dd日 HH:mm:ss");
    const std::string channel = DataManager::sharedInstance().getChannelName().value_or("");
    const std::string phoneModel = Util::deStringValueForKey("product_name").value_or("");
    const std::string model = orEmpty(Util::platformIdentifierString());
    const std::string imei = orEmpty(Util::deStringValueForKey("IMEI"));

    std::vector<std::string> lines;
    // withModel is false only for SimConfig, which lists its own model lines instead of the Model
    // line.
    auto common = [&](bool withModel) {
        lines.push_back(fmt::format("**版本**：v{}", version));
        lines.push_back(fmt::format("**时间**：{}", time));
        lines.push_back(fmt::format("**渠道**：{}", channel));
        lines.push_back(fmt::format("**手机型号**：{}", phoneModel));
        if (withModel)
            lines.push_back(fmt::format("**Model**：{}", model));
    };
    // ReportId passes false because its description was already shown as the report id. The empty
    // line sets the download link apart.
    auto tail = [&](bool withText) {
        lines.push_back(fmt::format("**IMEI**：{}", imei));
        if (withText)
            lines.push_back(fmt::format("*{}*", m_descrip));
        lines.emplace_back();
        lines.push_back(fmt::format("[点击下载]({})", m_logUrl));
    };

    switch (static_cast<ZQUploadLogType>(m_logType)) {
    case ZQUploadLogType::Feedback:
        lines.emplace_back("**问题类型**: 主动反馈");
        common(true);
        tail(true);
        break;
    case ZQUploadLogType::ReportId:
        lines.push_back(fmt::format("**报告id**: {}", m_descrip));
        common(true);
        tail(false);
        break;
    case ZQUploadLogType::ChannelParams:
        lines.push_back(fmt::format("**问题类型**: 【{}】渠道参数配置异常", environmentLabel()));
        common(true);
        tail(true);
        break;
    case ZQUploadLogType::Crash:
        lines.emplace_back("**问题类型**: Crash Report");
        common(true);
        tail(true);
        break;
    case ZQUploadLogType::SimConfig: {
        lines.emplace_back("**问题类型**: SIM卡配置异常");
        common(false);
        // A stored ModelOfA wins; KelvoHardwareInfo is asked only when that value is missing or
        // empty.
        auto modelOfA = Util::deStringValueForKey("ModelOfA");
        std::string small = !Util::isEmpty(modelOfA) ? *modelOfA : std::string();
        if (small.empty())
            small = KelvoHardwareInfo::modelOfA();
        lines.push_back(fmt::format("**小型号**：{}", small));
        lines.push_back(fmt::format("**ProductId**：{}", Util::deIntValueForKey("product_id")));
        lines.push_back(fmt::format("**销售区域**：{}", Util::deviceRegionCode().value_or("")));
        tail(true);
        break;
    }
    }
    std::string text;
    // The lines are joined with a newline between them and none trailing, so the blank entry from
    // tail yields an empty line, e.g. ["a", "", "b"] gives "a\n\nb".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\n";
        text += lines[i];
    }
    return text;
}
