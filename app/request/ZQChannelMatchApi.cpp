#include "app/request/ZQChannelMatchApi.h"

#include "app/core/Util.h"
#include "host/foundation/Log.h"

std::string ZQChannelMatchApi::requestUrl() { return getOPTBaseRequestURL() + "channel/match"; }

bool ZQChannelMatchApi::saveResult()
{
    LOG_INFO("ChannelMatch：{}->{}", maskedUrl(), maskedResponse());
    if (responseCode() != 200)
        return false;
    const auto& centre = responseValue("data.operationalCentreId");
    // Only an id the answer really carries replaces the stored one: a value of another kind (an
    // object, a list) is no new centre and must not reset it to 0.
    std::optional<std::int64_t> id;
    if (centre.is_number_integer())
        id = centre.get<std::int64_t>();
    else if (centre.is_number_float())
        id = static_cast<std::int64_t>(centre.get<double>());
    else if (centre.is_string())
        id = std::strtoll(centre.get_ref<const std::string&>().c_str(), nullptr, 10);
    else if (centre.is_boolean())
        id = centre.get<bool>() ? 1 : 0;
    if (id)
        Util::saveForKeyWithIntValue("CurrentOprationalCentreId", *id);
    return !responseValue("data.channel").is_null();
}
