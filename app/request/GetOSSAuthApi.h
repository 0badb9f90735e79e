#pragma once
// Temporary object-storage credentials, always from the production application gateway.
#include "app/request/VeltraBaseApi.h"

class GetOSSAuthApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
};
