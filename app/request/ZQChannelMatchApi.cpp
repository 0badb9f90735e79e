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
    if (!centre.is_null()) {
        std::int64_t id = 0;
        if (centre.is_number_integer())
            id = centre.get<std::int64_t>();
        else if (centre.is_number())
            id = static_cast<std::int64_t>(centre.get<double>());
        else if (centre.is_string())
            id = std::strtoll(centre.get_ref<const std::string&>().c_str(), nullptr, 10);
        Util::saveForKeyWithIntValue("CurrentOprationalCentreId", id);
    }
    return !responseValue("data.channel").is_null();
}
