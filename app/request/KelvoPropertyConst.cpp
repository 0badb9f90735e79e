/*
 * Returns fixed tables, built afresh on each call: the values to ignore per property, and the
 * properties checked automatically.
 */
#include "app/request/KelvoPropertyConst.h"

#include <nlohmann/json.hpp>

nlohmann::json KelvoPropertyConst::ignoreProperty()
{
    return nlohmann::json{{"边框背板", {"有轻微使用痕迹"}}, {"屏幕外观", {"屏幕有轻微划痕"}}};
}

std::vector<std::string> KelvoPropertyConst::autoCheckAppArray()
{
    return {"存储容量", "无线功能", "购买渠道", "开机情况", "指南针功能"};
}
