#pragma once
// The cellular item's first probe: a GET of the gateway's other-settings page. Only whether it
// succeeds matters; the answer is not read.
#include "app/request/VeltraBaseApi.h"

class CellularCheckConfigApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::GET; }
    host::Seconds requestTimeoutInterval() const override { return host::Seconds(30); }
};
