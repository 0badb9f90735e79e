#include "app/request/ZQGetChannelListApi.h"

#include "app/core/Util.h"
#include "app/request/VeltraRequestServices.h"
#include "host/foundation/Log.h"

std::string ZQGetChannelListApi::requestUrl() { return getOPTBaseRequestURL() + "channel/app"; }

bool ZQGetChannelListApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    auto& services = VeltraRequestServices::current();
    const auto& data = responseValue("data");
    if (data.is_null() || (data.is_array() && data.empty()) || (data.is_object() && data.empty()) ||
        (data.is_string() && data.get_ref<const std::string&>().empty())) {
        services.showErrorStatus("获取列表为空", 2.0);
        services.showErrorStatus("获取渠道列表失败", 2.0);
        return false;
    }
    if (!data.is_array()) {
        services.showErrorStatus("获取渠道列表失败", 2.0);
        return false;
    }
    for (const auto& entry : data) {
        if (valueAtKeyPath(entry, "channelNameZh").is_null() || valueAtKeyPath(entry, "appId").is_null()) {
            services.showErrorStatus("返回内容不全（或缺少渠道中文名称）", 2.0);
            return false;
        }
    }
    Util::enSaveForKeyWithArray("ZQ_Channel_List", data);
    return true;
}
