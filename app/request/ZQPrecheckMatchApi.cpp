/*
 * Posts the pre-check answers so far and reports whether the server's reply contains
 * "data.quitQuestion".
 */
#include "app/request/ZQPrecheckMatchApi.h"

#include "host/foundation/Log.h"

std::string ZQPrecheckMatchApi::requestUrl() { return getOPTBaseRequestURL() + "bypass-question/match"; }

std::optional<nlohmann::json> ZQPrecheckMatchApi::requestArgument()
{
    // A null params, the constructor default, is sent as {}.
    if (m_params.is_null())
        return nlohmann::json::object();
    return m_params;
}

bool ZQPrecheckMatchApi::saveResult()
{
    LOG_INFO("PrecheckMatch：{}->{}", maskedUrl(), maskedResponse());
    // Only the presence of "quitQuestion" is tested, so a reply with quitQuestion false still
    // gives true.
    return responseCode() == 200 && !responseValue("data.quitQuestion").is_null();
}
