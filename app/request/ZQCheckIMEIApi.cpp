/*
 * Puts the IMEI, percent-encoded, into the check URL's query and reads the reply as yes only for
 * code 200 with a non-null "data" whose boolean value is true.
 */
#include "app/request/ZQCheckIMEIApi.h"

#include "app/request/ReplyValues.h"
#include "host/foundation/Log.h"
#include "host/net/Url.h"

std::string ZQCheckIMEIApi::requestUrl()
{
    return getOPTBaseRequestURL() + "check-imei" + "?imei=" + host::net::percentEncode(m_imei);
}

bool ZQCheckIMEIApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    const auto& data = responseValue("data");
    return responseCode() == 200 && !data.is_null() && veltra::boolValue(data);
}
