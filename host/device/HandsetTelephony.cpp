/*
 * Answers the simulated phone's cellular queries from a State kept in a Guarded wrapper. Each read
 * copies its value out through m_state.with. The cellular part is taken from the profile at
 * construction and changed through overlay. The dialled numbers sit beside it in the State but
 * never enter the profile, so store and overlay leave them untouched.
 */
#include "host/device/HandsetTelephony.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

HandsetTelephony::HandsetTelephony(const HandsetProfile& profile) : m_state(State{profile.cellular, {}}) {}

std::optional<std::string> HandsetTelephony::radioAccessTechnology() const
{
    return m_state.with([](const State& s) { return s.cellular.radioAccessTechnology; });
}

std::optional<Carrier> HandsetTelephony::subscriberCarrier() const
{
    return m_state.with([](const State& s) { return s.cellular.subscriberCarrier; });
}

std::optional<std::map<std::string, Carrier, std::less<>>> HandsetTelephony::serviceSubscriberCarriers() const
{
    return m_state.with([](const State& s) { return s.cellular.slots; });
}

bool HandsetTelephony::dataEnabled() const
{
    return m_state.with([](const State& s) { return s.cellular.dataEnabled; });
}

bool HandsetTelephony::cellularDataAvailable() const
{
    return m_state.with([](const State& s) {
        const auto& carrier = s.cellular.subscriberCarrier;
        // All three must hold. For example, the switch on with a carrier whose network code is
        // present but empty gives false, and so does the switch on with no subscriber carrier at
        // all.
        return s.cellular.dataEnabled && carrier && carrier->mobileNetworkCode && !carrier->mobileNetworkCode->empty();
    });
}

void HandsetTelephony::recordDial(std::string number)
{
    // Numbers are only appended, duplicates included, and the list is copied out whole by
    // dialledNumbers.
    m_state.with([&](State& s) { s.dialled.push_back(std::move(number)); });
}

std::vector<std::string> HandsetTelephony::dialledNumbers() const
{
    return m_state.with([](const State& s) { return s.dialled; });
}

void HandsetTelephony::store(HandsetProfile& into) const
{
    into.cellular = m_state.with([](const State& s) { return s.cellular; });
}

ErrorOr<void> HandsetTelephony::overlay(const nlohmann::json& patch)
{
    // The first lambda copies this facility's cellular part into a profile and the second reads it
    // back into State; the dialled list is in neither, so an overlay keeps it.
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.cellular = s.cellular; },
        [](const HandsetProfile& p, State& s) { s.cellular = p.cellular; });
}

} // namespace host::device
