/*
 * Asks for the product's SIM slot count, matched by product id, region and regulatory model, and
 * stores the count encrypted.
 */
#include "app/request/ZQGetSimCountApi.h"

#include "app/core/KelvoHardwareInfo.h"
#include "app/core/Util.h"
#include "host/foundation/Log.h"

std::string ZQGetSimCountApi::requestUrl() { return getOPTBaseRequestURL() + "product-sim-count/match"; }

std::optional<nlohmann::json> ZQGetSimCountApi::requestArgument()
{
    // The body is kept in m_body so saveResult can log the parameters that were actually sent.
    m_body = nlohmann::json{{"productId", Util::deIntValueForKey("product_id")},
                            {"regionCode", Util::deviceRegionCode().value_or("")},
                            {"regulatoryModel", KelvoHardwareInfo::modelOfA()}};
    return m_body;
}

bool ZQGetSimCountApi::saveResult()
{
    LOG_INFO("SIM参数：{}", m_body.dump());
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    const auto& count = responseValue("data.simCount");
    std::int64_t value = 0;
    if (count.is_number_integer())
        value = count.get<std::int64_t>();
    else if (count.is_number_float() && count.get<double>() == static_cast<double>(static_cast<std::int64_t>(count.get<double>())))
        value = static_cast<std::int64_t>(count.get<double>());
    if (value < 1)
        return false;
    Util::enSaveForKeyWithIntValue("ZQ_SIM_Count", value);
    return true;
}
