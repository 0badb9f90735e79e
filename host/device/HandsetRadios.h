#pragma once
// The radios of the simulated phone: Bluetooth (the radio's state and the centrals that hear it) and
// Wi-Fi (the current network and joins by the profile's scripted outcomes). Reports and join results
// reach the application on the main queue.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::device {

class BluetoothCentral;

struct WifiJoinRequest {
    std::string ssid;
    std::string passphrase;               // empty for an open network
    int resultCode = 0;
};

class HandsetRadios : public std::enable_shared_from_this<HandsetRadios> {
public:
    explicit HandsetRadios(const HandsetProfile& profile);

    // ---- Bluetooth ----
    // A new central: it starts unknown and receives the profile's scripted states, then every change.
    // Without the permission (allowed false) it learns only that it is not authorised.
    std::shared_ptr<BluetoothCentral> makeBluetoothCentral(std::function<void(int state)> onStateChange, bool allowed);
    int bluetoothState() const;           // the radio's state as the script ends (or as last set)
    void setBluetoothState(int state);
    // Tells every live central whose state differs (main thread).
    void reportBluetoothState(int state);

    // ---- Wi-Fi ----
    std::vector<std::string> wifiSupportedInterfaces() const;
    std::optional<std::string> wifiSSID() const;
    std::optional<std::string> wifiBSSID() const;
    void setWifiNetwork(std::optional<std::string> ssid, std::optional<std::string> bssid);
    bool wifiEnabled() const;
    // The settings' Wi-Fi switch: off leaves the network (kept for later), on joins it again.
    void switchWifi(bool on);
    // Joins by the profile's scripted outcome; the code reaches completion on the main queue.
    void joinWifi(std::string ssid, std::string passphrase, std::function<void(int code)> completion);
    std::vector<WifiJoinRequest> wifiJoinRequests() const;

    void store(HandsetProfile& into) const;
    // A new Bluetooth script also sets the radio to the state the script ends in.
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    friend class BluetoothCentral;
    void centralGone(BluetoothCentral* central);

    struct Bluetooth {
        std::vector<BluetoothStep> script;
        int radio = kBluetoothStateUnknown;
        std::vector<BluetoothCentral*> centrals;
    };
    struct WifiState {
        Wifi wifi;
        // The network the phone was on when Wi-Fi was switched off; it joins it again when switched on.
        std::optional<std::string> parkedSsid;
        std::optional<std::string> parkedBssid;
        std::vector<WifiJoinRequest> joins;
        std::map<std::string, std::size_t, std::less<>> joinCursor;
    };
    Guarded<Bluetooth> m_bluetooth;
    Guarded<WifiState> m_wifi;
};

} // namespace host::device
