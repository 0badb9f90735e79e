#pragma once
// One station network of the operational centre: the station machine's short id, the network's
// name and its passphrase (empty for an open network). Every member is required: an entry without
// one (or with null) does not map.
#include "app/core/JsonModel.h"

#include <memory>
#include <optional>
#include <string>

class WifiConfigModel : public JsonModelOf<WifiConfigModel> {
public:
    static const JsonSchema& schema();

    const std::string& machineShortId() const { return m_machineShortId; }
    void setMachineShortId(std::string v) { m_machineShortId = std::move(v); }
    const std::string& wifiName() const { return m_wifiName; }
    void setWifiName(std::string v) { m_wifiName = std::move(v); }
    const std::string& wifiPassword() const { return m_wifiPassword; }
    void setWifiPassword(std::string v) { m_wifiPassword = std::move(v); }

private:
    std::string m_machineShortId;
    std::string m_wifiName;
    std::string m_wifiPassword;
};

using WifiConfigModelPtr = std::shared_ptr<WifiConfigModel>;
