#pragma once
// The model match: which of the business's products this phone is, by its model identifier.
#include "app/request/VeltraBaseApi.h"

#include <cstdint>

class GetProductIdApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // {"DeviceInfo_Model", "DeviceInfo_Brand", "versionIdentifier" (hk deployments), "category"}.
    std::optional<nlohmann::json> requestArgument() override;
    // Stores the product id (encrypted "product_id"), its name, "selectFlag" and "inspection_scene".
    bool saveResult() override;

    // 0 until a reply, -1 after a reply whose code is not 200, the product id after success.
    std::int64_t getProductId() const { return m_productId; }
    std::int64_t productId() const { return m_productId; }

    // The signed query the servers accept for this request: "?appId=&sign=&timestamp=&token=".
    static std::string getSignWithParams(const nlohmann::json& params);

private:
    std::int64_t m_productId = 0;
};
