#pragma once
// The phone's regulatory model number, looked up by its IMEI.
#include "app/request/VeltraBaseApi.h"

class ZQGetTessaroDataApi : public VeltraBaseApi {
public:
    // Without a stored IMEI the request goes to the gateway's base URL alone.
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    host::Seconds requestTimeoutInterval() const override { return host::Seconds(10); }
    // Stores a non-empty "data" text as the encrypted "ModelOfA".
    bool saveResult() override;
};
