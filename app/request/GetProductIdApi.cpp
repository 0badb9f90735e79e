/*
 * Asks the model-mapping service which product this phone is. The request sends the platform
 * identifier, the device model, a rule-set marker for hk deployments and a category. saveResult
 * reads productId, productName and inspectionScene from "data", and stores them in settings and
 * DataManager only for a non-zero id with a non-null name. getSignWithParams builds the signed
 * query that other requests reuse.
 */
#include "app/request/GetProductIdApi.h"

#include "app/core/DataManager.h"
#include "app/core/StringCategory.h"
#include "app/core/Util.h"
#include "app/request/VeltraServerConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Converts a JSON value to an integer. Doubles are truncated toward zero, and strings parse their
// leading decimal digits, so "12a" gives 12 and "abc" gives 0. Booleans give 1 or 0. Arrays,
// objects and null give nothing, which the callers turn into 0.
std::optional<std::int64_t> integerOf(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number())
        return static_cast<std::int64_t>(value.get<double>());
    if (value.is_string())
        return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return std::nullopt;
}

// Makes null print as "(null)"; other non-string values print as their JSON text.
std::string textOrNull(const nlohmann::json& value)
{
    if (value.is_null())
        return "(null)";
    return value.is_string() ? value.get<std::string>() : value.dump();
}

} // namespace

std::string GetProductIdApi::requestUrl() { return getOPTBaseRequestURL() + "inspection-model-mapping/match-by-rules"; }

std::optional<nlohmann::json> GetProductIdApi::requestArgument()
{
    nlohmann::json body = nlohmann::json::object();
    auto model = Util::platformIdentifierString();
    // Empty values are left out of the body rather than sent empty.
    if (!model.empty())
        body["DeviceInfo_Model"] = model;
    auto brand = host::device::Handset::current().identity().model;
    if (!brand.empty())
        body["DeviceInfo_Brand"] = brand;
    // Deployments in Hong Kong match by the second rule set. The decision follows the deployment's
    // configured host, not the server the requests happen to be pointed at.
    std::string productionHttps = "https://" + VeltraServerConfig::configuredHosts().productionGateway + "/opt-app-service/";
    // This is a substring test on the whole URL, so "hk" anywhere in the configured host selects
    // rule set "2".
    if (productionHttps.find("hk") != std::string::npos)
        body["versionIdentifier"] = "2";
    // "6" for an iPad, "1" for any other device.
    body["category"] = Util::isIPad() ? "6" : "1";
    return body;
}

bool GetProductIdApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    if (responseCode() != 200) {
        // Only a non-200 code sets -1; a 200 reply without data returns false and keeps the
        // previous id.
        m_productId = -1;
        return false;
    }
    const auto& data = responseValue("data");
    if (data.is_null())
        return false;
    std::int64_t productId = integerOf(valueAtKeyPath(data, "productId")).value_or(0);
    const auto& productName = valueAtKeyPath(data, "productName");
    std::int64_t scene = integerOf(valueAtKeyPath(data, "inspectionScene")).value_or(0);
    LOG_INFO("productID={}, productName={}", productId, textOrNull(productName));
    // A missing productId and a productId of 0 are both rejected, because integerOf's nothing
    // becomes 0.
    if (productId == 0 || productName.is_null())
        return false;

    Util::enSaveForKeyWithIntValue("product_id", productId);
    m_productId = productId;
    // A non-string name still counts as success but is not stored in DataManager.
    if (productName.is_string())
        DataManager::sharedInstance().setProductName(productName.get<std::string>());
    Util::enSaveForKeyWithIntValue("selectFlag", 1);
    Util::enSaveForKeyWithIntValue("inspection_scene", scene);
    // Reads the stored id back, so the log shows what was actually saved.
    LOG_INFO("保存成功prouctID={}, productName={}", Util::deIntValueForKey("product_id"),
             DataManager::sharedInstance().getProductName().value_or("(null)"));
    return true;
}

std::string GetProductIdApi::getSignWithParams(const nlohmann::json& params)
{
    constexpr std::string_view kAppId = "10001";
    auto secret = host::Bundle::main().settingString("RequestSignAppSecret", "");
    auto seconds = static_cast<std::int64_t>(host::AppEnvironment::current().clock().secondsSince1970());
    std::string timestamp = std::to_string(seconds);
    std::string token = StringCategory::getToken();
    // App id, secret, seconds timestamp and the params' JSON are joined without separators. For
    // example, "10001" + "s" + "100" + "{}" gives "10001s100{}", and its MD5 is the sign.
    std::string signedText = std::string(kAppId) + secret + timestamp + StringCategory::dictionaryToJson(params);
    // A failed digest gives an empty sign rather than an error.
    std::string sign = StringCategory::stringFromMD5(signedText).value_or("");
    return "?appId=" + std::string(kAppId) + "&sign=" + sign + "&timestamp=" + timestamp + "&token=" + token;
}
