#pragma once
// How many SIM slots this product has in the phone's region.
#include "app/request/VeltraBaseApi.h"

class ZQGetSimCountApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    host::Seconds requestTimeoutInterval() const override { return host::Seconds(10); }
    // {"productId", "regionCode", "regulatoryModel"}.
    std::optional<nlohmann::json> requestArgument() override;
    // Stores "data.simCount" of at least 1 as the encrypted "ZQ_SIM_Count".
    bool saveResult() override;

private:
    nlohmann::json m_body;
};
