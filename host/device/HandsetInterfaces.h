#pragma once
// The network interfaces of the simulated phone, its routing table, its reachability and the echo
// simulation (which names resolve, which addresses answer, after how long). No echo request leaves
// the machine: the answers come from the profile.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"
#include "host/foundation/Signal.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::device {

// The default route as the routing table gives it.
struct RouteLookup {
    bool readable = true;                 // false: the table could not be read
    std::optional<std::string> gateway;   // nothing: no IPv4 default route
};

class HandsetInterfaces : public std::enable_shared_from_this<HandsetInterfaces> {
public:
    explicit HandsetInterfaces(const HandsetProfile& profile) : m_network(profile.network) {}

    // In enumeration order.
    std::vector<NetworkInterface> interfaces() const;
    void setInterfaces(std::vector<NetworkInterface> interfaces);
    RouteLookup defaultRoute() const;
    int reachability() const;
    // Main thread only.
    Subject<int>& reachabilityChanges() { return m_reachability; }
    void announceReachability(int status);
    std::optional<std::string> resolveHost(std::string_view host) const;
    bool echoAnswered(std::string_view address) const;
    Seconds echoRoundTrip() const;
    // Whether echo requests can leave at all (an interface other than loopback is up with an address).
    bool hasRoute() const;

    void store(HandsetProfile& into) const { into.network = m_network.get(); }
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    Guarded<Network> m_network;
    Subject<int> m_reachability; // main thread
};

} // namespace host::device
