/*
 * Fetches the channel list for the engineering screen, checks every entry and stores the list
 * encrypted under "ZQ_Channel_List".
 */
#include "app/request/ZQGetChannelListApi.h"

#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/request/VeltraRequestOverlays.h"
#include "host/foundation/Log.h"

std::string ZQGetChannelListApi::requestUrl() { return getOPTBaseRequestURL() + "channel/app"; }

bool ZQGetChannelListApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    const auto& data = responseValue("data");
    // Null, empty array, empty object and empty text all count as empty, and show both messages
    // one after the other.
    if (data.is_null() || (data.is_array() && data.empty()) || (data.is_object() && data.empty()) ||
        (data.is_string() && data.get_ref<const std::string&>().empty())) {
        AppSeam<VeltraRequestOverlays>::current().showError("获取列表为空", 2.0);
        AppSeam<VeltraRequestOverlays>::current().showError("获取渠道列表失败", 2.0);
        return false;
    }
    // Non-empty data that is not an array, such as a number or an object, is rejected.
    if (!data.is_array()) {
        AppSeam<VeltraRequestOverlays>::current().showError("获取渠道列表失败", 2.0);
        return false;
    }
    for (const auto& entry : data) {
        // One incomplete entry rejects the whole list, so nothing is stored.
        if (valueAtKeyPath(entry, "channelNameZh").is_null() || valueAtKeyPath(entry, "appId").is_null()) {
            AppSeam<VeltraRequestOverlays>::current().showError("返回内容不全（或缺少渠道中文名称）", 2.0);
            return false;
        }
    }
    Util::enSaveForKeyWithArray("ZQ_Channel_List", data);
    return true;
}
