/*
 * Runs the coverage query and interprets its answer. requestArgument builds the body from the
 * stored IMEI. saveResult checks the appCodes shape, decodes the data into AppleCoverageModel,
 * stores the purchase and coverage dates and keeps the data. Blocked-device codes instead show the
 * server's message and raise the blocked flag. The message goes through a presenter held in an
 * environment singleton, so a presenter set through the static setter applies to every instance.
 */
#include "app/identity/GetAppleCoverageApi.h"

#include "app/core/AppleCoverageModel.h"
#include "app/core/Util.h"
#include "app/sharedui/ZQAlertView.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/ui/Application.h"
#include "host/ui/Window.h"

#include <algorithm>

namespace {

// Holds the presenter once per AppEnvironment; an empty presenter means the alert view is used
// instead.
struct CoverageAlertSlot {
    GetAppleCoverageApi::AlertPresenter presenter;
};

CoverageAlertSlot& alertSlot() { return host::AppEnvironment::current().singleton<CoverageAlertSlot>(); }

// An AppCode element needs both of its properties; one without them makes the record unreadable.
bool appCodesReadable(const nlohmann::json& appCodes, std::string& why)
{
    // saveResult passes null as the default, so a missing appCodes arrives here as null and is
    // accepted.
    if (appCodes.is_null())
        return true;
    if (!appCodes.is_array()) {
        why = "appCodes is not an array";
        return false;
    }
    // An empty array passes; the first bad element stops the scan and records its reason.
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

void GetAppleCoverageApi::setAlertPresenter(AlertPresenter presenter) { alertSlot().presenter = std::move(presenter); }

std::string GetAppleCoverageApi::requestUrl() { return getIphoneDataRequestUrl() + "apple/coverage"; }

std::map<std::string, std::string> GetAppleCoverageApi::requestHeaderFieldValueDictionary()
{
    // Starts from the base headers, so only Content-Type is replaced.
    auto headers = VeltraBaseApi::requestHeaderFieldValueDictionary();
    headers["Content-Type"] = "application/json;charset=UTF-8";
    return headers;
}

std::optional<nlohmann::json> GetAppleCoverageApi::requestArgument()
{
    auto imei = Util::deStringValueForKey("IMEI");
    if (Util::isEmpty(imei))
        return std::nullopt;
    LOG_INFO("保修接口查询savedImei = {}", *imei);
    return nlohmann::json{{"sn", *imei}, {"source", coverage_sourceId()}};
}

bool GetAppleCoverageApi::saveResult()
{
    LOG_INFO("保修接口查询{} -> {}", maskedUrl(), maskedResponse());
    // Cleared on every answer, so the flag reflects only the latest one.
    m_isBlackDevice = 0;
    const auto code = responseCode();
    if (code == 200) {
        const auto& data = responseValue("data");
        if (data.is_null() || !data.is_object())
            return false;
        std::string why;
        if (!appCodesReadable(data.value("appCodes", nlohmann::json()), why)) {
            LOG_ERROR("保修解析错误：{}", why);
            return false;
        }
        auto model = JsonModel::fromJson<AppleCoverageModel>(data);
        if (!model.ok()) {
            LOG_ERROR("保修解析错误：{}", model.error().reason);
            return false;
        }
        // A guaranteeInfo of 0 counts as failure even though the data decoded.
        if ((*model)->guaranteeInfo() == 0)
            return false;
        if (const auto& purchase = (*model)->purchase(); purchase && purchase->date())
            Util::enSaveForKeyWithStringValue("KEY_PURCHARSE_DATE", *purchase->date());
        if (auto coverage = (*model)->coverage())
            Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", *coverage);
        // Stored only on this path; a failed answer leaves the previous data in place.
        m_supportInfoDict = data;
        return true;
    }
    if (std::find(std::begin(kBlackDeviceCodes), std::end(kBlackDeviceCodes), code) != std::end(kBlackDeviceCodes)) {
        const auto& message = responseValue("resultMessage");
        // For example, code 13501007 with message "x" gives "【13501007】x"; a non-string message
        // adds nothing after the brackets.
        std::string text = "【" + std::to_string(code) + "】" + (message.is_string() ? message.get<std::string>() : "");
        showBlackDeviceAlert(text);
        m_isBlackDevice = 1;
        return false;
    }
    return false;
}

void GetAppleCoverageApi::showBlackDeviceAlert(const std::string& text)
{
    if (auto& presenter = alertSlot().presenter) {
        presenter(text);
        return;
    }
    // Without a key window nothing is shown, though saveResult still sets the blocked flag.
    auto window = host::ui::Application::shared().keyWindow();
    if (!window)
        return;
    auto alert = ZQAlertView::initWithMsg(text);
    alert->setFrame(window->bounds());
    window->addSubview(alert);
}
