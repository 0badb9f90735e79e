#pragma once
// The announcement of an uploaded log in the business's group chat: an interactive card with the
// log's download link and the phone's identity, posted to the chat bot's webhook of the log's kind.
// The chat service is not one of the business's servers, so none of the business's common headers
// (application id, trace id, fingerprint) go with it.
#include "app/request/VeltraBaseApi.h"

#include <cstdint>
#include <optional>
#include <string>

// The kinds of uploaded logs.
enum class ZQUploadLogType : std::int64_t {
    Feedback = 0,       // the operator's problem report
    ReportId = 1,       // the log of a finished station inspection
    ChannelParams = 2,  // a failed channel-parameter check
    Crash = 3,          // the log of a run that crashed
    SimConfig = 4,      // a SIM configuration error
};

class ZQUploadLogApi : public VeltraBaseApi {
public:
    ZQUploadLogApi(std::string logUrl, std::string descrip, std::int64_t logType);
    // Kind 0.
    ZQUploadLogApi(std::string logUrl, std::string descrip);

    static std::shared_ptr<ZQUploadLogApi> initWithLogUrl(std::string logUrl, std::string descrip, std::int64_t logType)
    {
        return std::make_shared<ZQUploadLogApi>(std::move(logUrl), std::move(descrip), logType);
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    std::optional<nlohmann::json> requestArgument() override;
    std::map<std::string, std::string> requestHeaderFieldValueDictionary() override { return {}; }

    // The card's text for the kind, built now; nothing for a kind outside 0 to 4.
    std::optional<std::string> markdown() const;

    const std::string& logUrl() const { return m_logUrl; }
    const std::string& descrip() const { return m_descrip; }
    std::int64_t logType() const { return m_logType; }

    // The path of a webhook: "/open-apis/bot/v2/hook/" and its token.
    static constexpr std::string_view kWebhookPath = "/open-apis/bot/v2/hook/";
    static constexpr std::string_view kCardTitle = "iOS新日志";

private:
    std::string m_logUrl;
    std::string m_descrip;
    std::int64_t m_logType = 0;
};
