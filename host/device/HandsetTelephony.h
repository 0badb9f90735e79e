#pragma once
// The cellular side of the simulated phone: the radio technology, the carriers of the SIM slots, and
// the numbers the application dialled (recorded; no call is ever placed).
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host::device {

class HandsetTelephony {
public:
    explicit HandsetTelephony(const HandsetProfile& profile);

    std::optional<std::string> radioAccessTechnology() const;
    std::optional<Carrier> subscriberCarrier() const;
    std::optional<std::map<std::string, Carrier, std::less<>>> serviceSubscriberCarriers() const;
    // The settings' cellular-data switch.
    bool dataEnabled() const;
    // Cellular data can carry traffic: a SIM of a network (a carrier with a network code) and the switch on.
    bool cellularDataAvailable() const;
    void recordDial(std::string number);
    std::vector<std::string> dialledNumbers() const;

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Cellular cellular;
        std::vector<std::string> dialled;
    };
    Guarded<State> m_state;
};

} // namespace host::device
