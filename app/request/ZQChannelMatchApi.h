#pragma once
// The first launch's channel match: the servers tell, from the phone's Wi-Fi address, which channel
// (and operational centre) this installation belongs to.
#include "app/request/VeltraBaseApi.h"

class ZQChannelMatchApi : public VeltraBaseApi {
public:
    explicit ZQChannelMatchApi(std::string ip = {}) : m_ip(std::move(ip)) {}
    static std::shared_ptr<ZQChannelMatchApi> initWithIP(std::string ip)
    {
        return std::make_shared<ZQChannelMatchApi>(std::move(ip));
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    std::optional<nlohmann::json> requestArgument() override { return nlohmann::json{{"ip", m_ip}}; }
    // Stores the plain integer "CurrentOprationalCentreId" when the reply names one; YES when it
    // names a channel.
    bool saveResult() override;

    const std::string& ip() const { return m_ip; }

private:
    std::string m_ip;
};
