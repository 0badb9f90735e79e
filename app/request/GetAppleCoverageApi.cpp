/*
 * Posts the stored IMEI and a coverage source id as JSON to the phone-data service's
 * "apple/coverage" path, then reads the reply in saveResult. A 200 reply passes only if its "data"
 * object survives the appCodes shape check, parses as an AppleCoverageModel and has a non-zero
 * guaranteeInfo. That reply stores the purchase and coverage dates and keeps the whole object in
 * m_supportInfoDict. takeCoverageAnswer later parses that object again and persists it. Reply
 * codes in kBlackDeviceCodes show the server message on a card and set m_isBlackDevice to 1.
 */
#include "app/request/GetAppleCoverageApi.h"

#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/request/VeltraLogMask.h"
#include "app/request/VeltraRequestOverlays.h"
#include "host/foundation/Log.h"

#include <algorithm>

namespace {

// An AppCode element needs both of its properties; one without them makes the record unreadable.
bool appCodesReadable(const nlohmann::json& appCodes, std::string& why)
{
    // A missing or null appCodes is accepted; only a value that is present must have the expected
    // shape.
    if (appCodes.is_null())
        return true;
    if (!appCodes.is_array()) {
        why = "appCodes is not an array";
        return false;
    }
    // One bad element rejects the whole record, while an empty array passes.
    for (const auto& element : appCodes) {
        if (!element.is_object() || !element.contains("appPropertyCode") || !element["appPropertyCode"].is_string() ||
            !element.contains("appPropertyValue") || !element["appPropertyValue"].is_number_integer()) {
            why = "AppCode misses appPropertyCode or appPropertyValue";
            return false;
        }
    }
    return true;
}

} // namespace

std::string GetAppleCoverageApi::requestUrl() { return getIphoneDataRequestUrl() + "apple/coverage"; }

std::map<std::string, std::string> GetAppleCoverageApi::requestHeaderFieldValueDictionary()
{
    // Starts from the base headers so the shared ones stay and only Content-Type is replaced.
    auto headers = VeltraBaseApi::requestHeaderFieldValueDictionary();
    headers["Content-Type"] = "application/json;charset=UTF-8";
    return headers;
}

std::optional<nlohmann::json> GetAppleCoverageApi::requestArgument()
{
    auto imei = Util::deStringValueForKey("IMEI");
    // Without a stored IMEI no body is built and nullopt is returned.
    if (Util::isEmpty(imei))
        return std::nullopt;
    LOG_INFO("保修接口查询savedImei = {}", VeltraLogMask::maskValue(*imei));
    return nlohmann::json{{"sn", *imei}, {"source", coverage_sourceId()}};
}

bool GetAppleCoverageApi::saveResult()
{
    // The reply names the number it was asked for (the IMEI) in "number".
    LOG_INFO("保修接口查询{} -> {}", maskedUrl(),
             VeltraLogMask::forLogWithMembersMasked(responseJSONObject(), responseString(), "data", {"number"}));
    // Reset on every reply so a flag from an earlier blocked answer does not outlive a later
    // answer with another code.
    m_isBlackDevice = 0;
    const auto code = responseCode();
    if (code == 200) {
        const auto& data = responseValue("data");
        // A 200 reply without a "data" object counts as a failure.
        if (data.is_null() || !data.is_object())
            return false;
        std::string why;
        // The shape check runs before the model parse, so a malformed appCodes entry is logged
        // with its own reason.
        if (!appCodesReadable(data.value("appCodes", nlohmann::json()), why)) {
            LOG_ERROR("保修解析错误：{}", why);
            return false;
        }
        auto model = JsonModel::fromJson<AppleCoverageModel>(data);
        if (!model.ok()) {
            LOG_ERROR("保修解析错误：{}", model.error().reason);
            return false;
        }
        // A guaranteeInfo of 0 counts as no usable answer, and nothing is stored.
        if ((*model)->guaranteeInfo() == 0)
            return false;
        if (const auto& purchase = (*model)->purchase(); purchase && purchase->date())
            Util::enSaveForKeyWithStringValue("KEY_PURCHARSE_DATE", *purchase->date());
        if (auto coverage = (*model)->coverage())
            Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", *coverage);
        // Kept only on full success; takeCoverageAnswer parses it again from here.
        m_supportInfoDict = data;
        return true;
    }
    if (std::find(std::begin(kBlackDeviceCodes), std::end(kBlackDeviceCodes), code) != std::end(kBlackDeviceCodes)) {
        const auto& message = responseValue("resultMessage");
        // Example: code 13501007 with resultMessage "x" gives "【13501007】x"; a non-string message
        // leaves only the bracketed code.
        std::string text = "【" + std::to_string(code) + "】" + (message.is_string() ? message.get<std::string>() : "");
        showBlackDeviceAlert(text);
        m_isBlackDevice = 1;
        return false;
    }
    // Any other code fails without an alert and leaves m_isBlackDevice at 0.
    return false;
}

void GetAppleCoverageApi::showBlackDeviceAlert(const std::string& text)
{
    AppSeam<VeltraRequestOverlays>::current().showMessageCard(text);
}

AppleCoverageModelPtr GetAppleCoverageApi::takeCoverageAnswer() const
{
    // The record is parsed again on every call, so each successful call writes the setting and
    // logs again.
    auto model = JsonModel::fromJson<AppleCoverageModel>(m_supportInfoDict);
    if (!model.ok())
        return nullptr;
    Util::saveForKeyWithObject("SorvinSurportInfo", (*model)->toJson());
    LOG_INFO("查询保修：{}", VeltraLogMask::forLogWithMembersMasked(m_supportInfoDict, m_supportInfoDict.dump(), "", {"number"}));
    return *model;
}

std::optional<GetAppleCoverageApi::AppCodeVerdict> GetAppleCoverageApi::firstAppCode(const AppleCoverageModel& record)
{
    const auto& codes = record.appCodes();
    // saveResult has checked that every entry has both properties.
    if (!codes.is_array() || codes.empty() || !codes[0].is_object())
        return std::nullopt;
    const auto& first = codes[0];
    // A missing property falls back to "" or 0.
    return AppCodeVerdict{first.value("appPropertyCode", ""), first.value("appPropertyValue", std::int64_t{0})};
}
