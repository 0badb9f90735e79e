#pragma once
// The station networks of the phone's operational centre (the id the channel match stored), each
// with its name and passphrase, for the pairing screen to join one of them.
#include "app/request/VeltraBaseApi.h"
#include "app/request/WifiConfigModel.h"

#include <optional>
#include <vector>

class ZQWifiConfigApi : public VeltraBaseApi {
public:
    static constexpr double kTimeout = 5.0;

    // The station-services base + the path + "?operationalCentreId=" and the stored centre id (nothing
    // after "=" while none is known).
    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::GET; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    host::Seconds requestTimeoutInterval() const override { return host::Seconds(kTimeout); }
    // YES when "code" is 200 and "data" is present; "data" then maps into wifiList, entry by entry,
    // and an entry that does not map leaves no list at all (the answer stays YES). Otherwise the error
    // overlay shows "resultMessage" for 2 s and the answer is NO.
    bool saveResult() override;

    const std::optional<std::vector<WifiConfigModelPtr>>& wifiList() const { return m_wifiList; }

private:
    std::optional<std::vector<WifiConfigModelPtr>> m_wifiList;
};
