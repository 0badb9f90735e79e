#pragma once
// The operator authorisation's two requests: the status check of the QR code a member of staff scans
// (polled by the authorisation screen) and the refresh that replaces an expired or refused code.
//
// The token travels percent-encoded (a token may hold "+", "/" or "="); the log masks the token and
// the code's text, which together let anyone authorise a phone.
#include "app/request/VeltraBaseApi.h"

#include <string>

// The check's answer for a code the server no longer accepts (expired or replaced): shown as the
// veil without a message.
inline constexpr std::int64_t kQrCodeExpiredCode = 19061011;

class ZQCheckQrCodeApi : public VeltraBaseApi {
public:
    explicit ZQCheckQrCodeApi(std::string token) : m_token(std::move(token)) {}
    static std::shared_ptr<ZQCheckQrCodeApi> initWithToken(std::string token)
    {
        return std::make_shared<ZQCheckQrCodeApi>(std::move(token));
    }

    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // Code 200 with "data": YES (and isAuthorized from "data.authorized"). 19061011: NO, silently.
    // Anything else, 200 without "data" included: the reply's "resultMessage" for 2 s, NO.
    bool saveResult() override;

    const std::string& token() const { return m_token; }
    bool isAuthorized() const { return m_isAuthorized; }

protected:
    std::string urlForLog() const override;

private:
    std::string m_token;
    bool m_isAuthorized = false;
};

class ZQRefreshQrCodeApi : public VeltraBaseApi {
public:
    explicit ZQRefreshQrCodeApi(std::string oldToken) : m_oldToken(std::move(oldToken)) {}
    static std::shared_ptr<ZQRefreshQrCodeApi> initWithOldToken(std::string oldToken)
    {
        return std::make_shared<ZQRefreshQrCodeApi>(std::move(oldToken));
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // {"oldToken": the token, "" for none}.
    std::optional<nlohmann::json> requestArgument() override;
    // Code 200 with "data": the new {"token", "data"} becomes authData, YES. Otherwise the reply's
    // "resultMessage" for 2 s, NO.
    bool saveResult() override;

    const std::string& oldToken() const { return m_oldToken; }
    const nlohmann::json& authData() const { return m_authData; }

private:
    std::string m_oldToken;
    nlohmann::json m_authData = nlohmann::json::object();
};

// The reply for the log with the authorisation's secrets ("token" and "data" of its "data") masked.
std::string maskedAuthorizationReply(const nlohmann::json& reply, const std::string& raw);
