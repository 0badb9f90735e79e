#pragma once
// The channels the engineering screen can switch to.
#include "app/request/VeltraBaseApi.h"

class ZQGetChannelListApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // Stores "data" as the encrypted array "ZQ_Channel_List" when every entry names its channel in
    // Chinese and its app id; otherwise shows why in the error overlay and stores nothing.
    bool saveResult() override;
};
