/*
 * Looks up the regulatory model number by the stored IMEI and stores it encrypted as "ModelOfA".
 */
#include "app/request/ZQGetTessaroDataApi.h"

#include "app/core/Util.h"
#include "host/foundation/Log.h"
#include "host/net/Url.h"

std::string ZQGetTessaroDataApi::requestUrl()
{
    auto imei = Util::deStringValueForKey("IMEI");
    if (!imei)
        return getOPTBaseRequestURL();
    // The IMEI is percent-encoded so that any reserved character cannot break the query string.
    return getOPTBaseRequestURL() + "model-number/get-by-imei?imei=" + host::net::percentEncode(*imei);
}

bool ZQGetTessaroDataApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    const auto& data = responseValue("data");
    // A reply that is not a string, or is empty text, leaves any earlier "ModelOfA" in place.
    if (responseCode() != 200 || !data.is_string() || data.get_ref<const std::string&>().empty())
        return false;
    Util::enSaveForKeyWithStringValue("ModelOfA", data.get<std::string>());
    return true;
}
