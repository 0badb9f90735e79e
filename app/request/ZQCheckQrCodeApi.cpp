/*
 * Implements the QR authorisation check and its refresh. Both build their URLs on the OPT base and
 * log the reply with its secrets masked. On a failing reply, both show the server's
 * "resultMessage" in the error overlay for two seconds. The check records approval in
 * m_isAuthorized, and the refresh keeps the new "data" object as authData.
 */
#include "app/request/ZQCheckQrCodeApi.h"

#include "app/core/AppSeam.h"
#include "app/core/StringCategory.h"
#include "app/request/VeltraLogMask.h"
#include "app/request/VeltraRequestOverlays.h"
#include "host/foundation/Log.h"

namespace {

void showResultMessage(const VeltraBaseApi& request)
{
    const auto& message = request.responseValue("resultMessage");
    // A missing or non-string message still shows the overlay, with empty text.
    AppSeam<VeltraRequestOverlays>::current().showError(message.is_string() ? message.get<std::string>() : "", 2.0);
}

} // namespace

std::string maskedAuthorizationReply(const nlohmann::json& reply, const std::string& raw)
{
    return VeltraLogMask::forLogWithAuthorizationCode(reply, raw, "data");
}

// ---- check ----

std::string ZQCheckQrCodeApi::requestUrl()
{
    // The base ends in "/" and the path starts with one: the servers take the double slash.
    return getOPTBaseRequestURL() + "/app-authorization/qr-code/check?token=" + StringCategory::URLEncodedString(m_token);
}

std::string ZQCheckQrCodeApi::urlForLog() const
{
    // The log gets the masked token in place of the encoded one that the request uses.
    return getOPTBaseRequestURL() + "/app-authorization/qr-code/check?token=" + VeltraLogMask::maskValue(m_token);
}

bool ZQCheckQrCodeApi::saveResult()
{
    LOG_INFO("app-authorization/ -{}", maskedAuthorizationReply(responseJSONObject(), responseString()));
    const auto code = responseCode();
    const auto& data = responseValue("data");
    if (code == 200 && !data.is_null()) {
        const auto& authorized = valueAtKeyPath(data, "authorized");
        // Only a JSON true sets the flag; "true" or 1 leaves it false, although the call still
        // returns true.
        if (authorized.is_boolean() && authorized.get<bool>())
            m_isAuthorized = true;
        return true;
    }
    // An expired code fails without showing the overlay.
    if (code == kQrCodeExpiredCode)
        return false;
    showResultMessage(*this);
    return false;
}

// ---- refresh ----

std::string ZQRefreshQrCodeApi::requestUrl() { return getOPTBaseRequestURL() + "/app-authorization/qr-code/refresh"; }

std::optional<nlohmann::json> ZQRefreshQrCodeApi::requestArgument() { return nlohmann::json{{"oldToken", m_oldToken}}; }

bool ZQRefreshQrCodeApi::saveResult()
{
    LOG_INFO("app-authorization/refresh -{}", maskedAuthorizationReply(responseJSONObject(), responseString()));
    const auto& data = responseValue("data");
    // Only an object "data" is kept; any other "data" counts as a failure and shows the message.
    if (responseCode() == 200 && data.is_object()) {
        m_authData = data;
        return true;
    }
    showResultMessage(*this);
    return false;
}
