/*
 * Fetches the channel's version information, hands it to inspection data and then checks its
 * channel parameters. On failure the reason is left in m_validCheckDes.
 */
#include "app/request/ZQInspectionVersionInfoApi.h"

#include "app/core/DataManager.h"
#include "app/core/ZQVersionInfoModel.h"
#include "app/request/VeltraLogMask.h"
#include "host/foundation/Log.h"

std::string ZQInspectionVersionInfoApi::requestUrl() { return getOPTBaseRequestURL() + "inspection-version-info"; }

bool ZQInspectionVersionInfoApi::saveResult()
{
    // The operator-authorisation code the reply may carry is masked as the check and refresh
    // requests mask theirs.
    LOG_INFO("{}-{}", maskedUrl(),
             VeltraLogMask::forLogWithAuthorizationCode(responseJSONObject(), responseString(),
                                                        "data.authorization_qr_code"));
    const auto& data = responseValue("data");
    if (responseCode() != 200 || data.is_null())
        return false;
    // The data is stored before the check runs, so the application holds it even when checkValid
    // fails.
    DataManager::sharedInstance().setVersionInfo(data);
    return checkValid(data);
}

bool ZQInspectionVersionInfoApi::checkValid(const nlohmann::json& data)
{
    auto model = JsonModel::fromJson<ZQVersionInfoModel>(data);
    // A model that fails to map and an absent "channelParameters" give the same reason.
    if (!model.ok() || !(*model)->channelParameters()) {
        m_validCheckDes = "接口调用异常报错: channelParameters is null";
        return false;
    }
    const auto& raw = valueAtKeyPath(data, "channelParameters");
    // Mapping can succeed while the raw value is an empty object or not an object at all; that
    // case is reported separately.
    if (!raw.is_object() || raw.empty()) {
        m_validCheckDes = "配置异常，无渠道参数返回: channelParameters is []";
        return false;
    }

    const auto& params = *(*model)->channelParameters();
    std::string flagged;
    // Every schema field is checked except "_TarvoExt". A field must be a non-empty array and must
    // not have exactly two elements. A field other than "source" must also start with the text "0"
    // or "1". For example, ["1"] passes, ["2"] and ["1","0"] are flagged, and a missing "source"
    // passes.
    for (const auto& field : params.modelSchema().fields()) {
        if (field.name == "_TarvoExt")
            continue;
        const bool isSource = field.name == "source";
        auto value = params.valueForProperty(field.name).value_or(nlohmann::json());
        bool bad = false;
        if (!value.is_array()) {
            bad = !isSource;
        } else if (value.empty()) {
            bad = !isSource;
        } else if (value.size() == 2) {
            bad = true;
        } else if (!isSource) {
            const auto& first = value.front();
            bad = !(first.is_string() && (first.get<std::string>() == "0" || first.get<std::string>() == "1"));
        }
        if (bad) {
            // All bad field names are collected, joined with a full-width comma, e.g. "a，b", so
            // the reason lists every one of them.
            if (!flagged.empty())
                flagged += "，";
            flagged += field.name;
        }
    }
    if (!flagged.empty()) {
        m_validCheckDes = "\n如下渠道参数配置异常：\n" + flagged;
        return false;
    }
    return true;
}
