#pragma once
// The battery of the simulated phone. As on the platform, its state and level read as unknown and -1,
// and its notifications stay silent, while the application has not switched monitoring on.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <memory>
#include <string_view>

namespace host::device {

inline constexpr std::string_view kDeviceBatteryStateDidChangeNotification = "UIDeviceBatteryStateDidChangeNotification";
inline constexpr std::string_view kDeviceBatteryLevelDidChangeNotification = "UIDeviceBatteryLevelDidChangeNotification";

class HandsetBattery : public std::enable_shared_from_this<HandsetBattery> {
public:
    explicit HandsetBattery(const HandsetProfile& profile);

    bool monitoringEnabled() const;
    void setMonitoringEnabled(bool enabled);
    BatteryState state() const;
    double level() const;
    // The level whether monitored or not (the charger keeps it).
    double rawLevel() const;
    // A broken charging port: no charger gets through to the battery.
    bool portBroken() const;
    // Posts the notifications of a change; whether monitoring is on is decided when they are delivered.
    void announce(bool stateChanged, bool levelChanged);

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Battery battery;
        bool monitoring = false;
    };
    Guarded<State> m_state;
};

} // namespace host::device
