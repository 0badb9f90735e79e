#include "app/identity/AIReportApi.h"

#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <cmath>

std::string AIReportApi::requestUrl() { return getOPTBaseRequestURL() + "inspection/appinspection/ai-save"; }

std::optional<nlohmann::json> AIReportApi::requestArgument()
{
    const auto ms = static_cast<std::uint64_t>(
        std::floor(host::AppEnvironment::current().clock().secondsSince1970() * 1000.0));
    // A phone without a known IMEI still gets a unique id; never the text "(null)".
    m_testReportDict["uuid"] = Util::deStringValueForKey("IMEI").value_or("") + std::to_string(ms);
    return m_testReportDict;
}

bool AIReportApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    return responseCode() == 200;
}
