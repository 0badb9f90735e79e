/*
 * Asks whether the station can inspect the stored product, keeps the supported test ids and
 * answers the reply's checkable flag.
 */
#include "app/request/ZQSupportAIApi.h"

#include "app/core/Util.h"
#include "app/request/ZQSupportAIModel.h"
#include "host/foundation/Log.h"

std::string ZQSupportAIApi::requestUrl()
{
    // The product id is read from the encrypted settings each time the URL is built.
    return getOPTBaseRequestURL() + "inspection/product-in-ai/check" + "?productId=" +
           std::to_string(Util::deIntValueForKey("product_id"));
}

bool ZQSupportAIApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    if (responseCode() != 200)
        return false;
    LOG_INFO("AI请求后ProductID：{}", Util::deIntValueForKey("product_id"));
    const auto& data = responseValue("data");
    // A non-object "data", e.g. null, returns false before mapping.
    if (!data.is_object())
        return false;
    auto model = JsonModel::fromJson<ZQSupportAIModel>(data);
    if (!model.ok()) {
        LOG_WARN("station support reply does not map: {}", model.error().reason);
        return false;
    }
    // Without "supportedItems" nothing is written, so an earlier stored list stays.
    if (const auto& items = (*model)->supportedItems())
        Util::enSaveForKeyWithArray("AI_SUPPORT_ITEMS", nlohmann::json(*items));
    // An absent "checkable" maps to the model's default of false.
    return (*model)->checkable();
}
