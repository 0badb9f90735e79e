#pragma once
// The version information of the channel: its names, the operator-authorisation QR data and the
// channel's feature switches, which are checked before the application relies on them.
#include "app/request/VeltraBaseApi.h"

#include <optional>
#include <string>

class ZQInspectionVersionInfoApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // Hands "data" to inspection data (kept even when the check fails), then answers the check.
    bool saveResult() override;

    // The channel-parameter check of the "data" object; on failure validCheckDes says why.
    bool checkValid(const nlohmann::json& data);
    const std::optional<std::string>& validCheckDes() const { return m_validCheckDes; }
    void setValidCheckDes(std::optional<std::string> text) { m_validCheckDes = std::move(text); }

private:
    std::optional<std::string> m_validCheckDes;
};
