/*
 * Keeps the profile's battery under a lock, together with the application's monitoring switch,
 * which starts off. state and level are gated on that switch, whereas rawLevel and portBroken read
 * the profile's values whatever it says. announce turns a reported change into notifications on
 * the main queue.
 */
#include "host/device/HandsetBattery.h"

#include "host/device/HandsetFacility.h"
#include "host/foundation/NotificationCenter.h"

namespace host::device {

HandsetBattery::HandsetBattery(const HandsetProfile& profile) : m_state(State{profile.battery, false}) {}

bool HandsetBattery::monitoringEnabled() const
{
    return m_state.with([](const State& s) { return s.monitoring; });
}

void HandsetBattery::setMonitoringEnabled(bool enabled)
{
    m_state.with([enabled](State& s) { s.monitoring = enabled; });
}

BatteryState HandsetBattery::state() const
{
    // While unmonitored these read Unknown and -1.0, but the profile's values are kept and show
    // again once monitoring is switched on.
    return m_state.with([](const State& s) { return s.monitoring ? s.battery.state : BatteryState::Unknown; });
}

double HandsetBattery::level() const
{
    return m_state.with([](const State& s) { return s.monitoring ? s.battery.level : -1.0; });
}

double HandsetBattery::rawLevel() const
{
    return m_state.with([](const State& s) { return s.battery.level; });
}

bool HandsetBattery::portBroken() const
{
    return m_state.with([](const State& s) { return s.battery.portBroken; });
}

void HandsetBattery::announce(bool stateChanged, bool levelChanged)
{
    // Nothing is posted when neither the state nor the level changed.
    if (!stateChanged && !levelChanged)
        return;
    postMain(weak_from_this(), [stateChanged, levelChanged](HandsetBattery& self) {
        // The switch is checked at delivery, so turning monitoring off before the main queue runs
        // this drops both notifications. When both apply, the state notification goes before the
        // level one.
        if (!self.monitoringEnabled())
            return;
        auto& center = NotificationCenter::defaultCenter();
        if (stateChanged)
            center.post(kDeviceBatteryStateDidChangeNotification);
        if (levelChanged)
            center.post(kDeviceBatteryLevelDidChangeNotification);
    });
}

void HandsetBattery::store(HandsetProfile& into) const
{
    into.battery = m_state.with([](const State& s) { return s.battery; });
}

ErrorOr<void> HandsetBattery::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.battery = s.battery; },
        [](const HandsetProfile& p, State& s) { s.battery = p.battery; });
}

} // namespace host::device
