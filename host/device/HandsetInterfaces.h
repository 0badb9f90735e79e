#pragma once
// The network interfaces of the simulated phone, its routing table, its reachability and the echo
// simulation (which names resolve, which addresses answer, after how long). No echo request leaves
// the machine: every address that answers stands for a loopback address of this machine, where the
// request really goes (with the UDP probe, to the responder this class runs there).
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"
#include "host/foundation/Signal.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::net {
class UdpEchoResponder;
}

namespace host::device {

// The default route as the routing table gives it.
struct RouteLookup {
    bool readable = true;                 // false: the table could not be read
    std::optional<std::string> gateway;   // nothing: no IPv4 default route
};

// Whether an address belongs to a local network rather than the internet: the private IPv4 ranges
// (10/8, 172.16/12, 192.168/16), link-local (169.254/16, fe80::/10), IPv6 unique-local (fc00::/7) and
// multicast or broadcast. Loopback is not: it never leaves the phone. Texts that are not an address
// literal are not either.
bool isLocalNetworkAddress(std::string_view address);

class HandsetInterfaces : public std::enable_shared_from_this<HandsetInterfaces> {
public:
    explicit HandsetInterfaces(const HandsetProfile& profile);
    ~HandsetInterfaces();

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
    // The loopback address that answering addresses stand for (the profile's icmp.loopback).
    std::string echoLoopback() const;
    // The port of the UDP echo responder on echoLoopback(), started on first use (0 when it cannot
    // listen). Any thread.
    std::uint16_t echoResponderPort();
    // Whether echo requests can leave at all (an interface other than loopback is up with an address).
    bool hasRoute() const;

    // Whether traffic gets through the path of the current reachability (any thread); a phone that is
    // not reachable (or does not say) passes, as before paths were described.
    bool currentPathPasses() const;
    // The settings' Wi-Fi switch: off takes Wi-Fi's interface entries away (kept for later), on puts
    // them back; the reachability becomes the one given. Answers the reachability before and after.
    std::pair<int, int> switchWifi(bool on, int reachabilityAfter);
    // Sets the reachability; answers the one it replaced.
    int exchangeReachability(int status);

    void store(HandsetProfile& into) const { into.network = m_network.get(); }
    ErrorOr<void> overlay(const nlohmann::json& patch);

    // The interface that carries Wi-Fi.
    static constexpr std::string_view kWifiInterface = "en0";

private:
    Guarded<Network> m_network;
    Guarded<std::vector<NetworkInterface>> m_parkedWifiInterfaces;
    Subject<int> m_reachability; // main thread
    std::mutex m_responderMutex;
    std::unique_ptr<host::net::UdpEchoResponder> m_responder;
};

} // namespace host::device
