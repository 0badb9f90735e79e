#pragma once
// Whether the servers accept an IMEI typed or scanned by the operator.
#include "app/request/VeltraBaseApi.h"

class ZQCheckIMEIApi : public VeltraBaseApi {
public:
    explicit ZQCheckIMEIApi(std::string imei = {}) : m_imei(std::move(imei)) {}
    static std::shared_ptr<ZQCheckIMEIApi> initWithImei(std::string imei)
    {
        return std::make_shared<ZQCheckIMEIApi>(std::move(imei));
    }

    // The IMEI goes into the query percent-encoded.
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // The boolean value of "data" for code 200; NO otherwise.
    bool saveResult() override;

    const std::string& imei() const { return m_imei; }

private:
    std::string m_imei;
};
