#pragma once
// The trace id of this start-up: every later request carries it in "inspection-trace-id".
#include "app/request/VeltraBaseApi.h"

class ZQGetTraceIdApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // Stores "data.traceId" as the encrypted "TraceId". A rejected reply (a code other than 200, or no
    // "data") shows its "resultMessage" in the error overlay for 2 seconds.
    bool saveResult() override;
};
