/*
 * Answers the simulated phone's network questions from one guarded Network copied from the
 * profile: interfaces, default route, reachability, path passing, host resolution and echo
 * answers. Switching Wi-Fi moves the Wi-Fi interface entries between that state and a separately
 * guarded parked list, so they can be restored. Reachability announcements are posted to the main
 * queue and dropped once the object is gone. The UDP echo responder is started on first use on the
 * profile's loopback address and replaced when that address changes.
 */
#include "host/device/HandsetInterfaces.h"

#include "host/device/HandsetFacility.h"
#include "host/foundation/Log.h"
#include "host/net/EchoTransport.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace host::device {

namespace {

bool isLoopbackAddress(std::string_view address)
{
    return address.starts_with("127.") || address == "::1";
}

bool isAddressLiteral(const std::string& text)
{
    in_addr a4{};
    in6_addr a6{};
    return inet_pton(AF_INET, text.c_str(), &a4) == 1 || inet_pton(AF_INET6, text.c_str(), &a6) == 1;
}

bool routes(const Network& network)
{
    return std::any_of(network.interfaces.begin(), network.interfaces.end(), [](const NetworkInterface& i) {
        // A route exists when at least one interface is up, is not loopback, is not of the link
        // family and has an address.
        return i.up && !i.loopback && i.family != AddressFamily::Link && !i.address.empty();
    });
}

} // namespace

bool isLocalNetworkAddress(std::string_view address)
{
    const std::string text(address);
    in_addr a4{};
    if (inet_pton(AF_INET, text.c_str(), &a4) == 1) {
        const std::uint32_t a = ntohl(a4.s_addr);
        // Shifting right by 32 - bits drops the host part, so only the network prefix is compared;
        // with bits = 8, any address whose first byte equals the network's first byte is inside.
        auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16) ||
               in(0xE0000000, 4) || a == 0xFFFFFFFF;
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, text.c_str(), &a6) == 1) {
        // Bytes are in network order: 0xFE followed by a byte whose top two bits are 10 is
        // fe80::/10, a first byte equal to 0xFC once its low bit is masked is fc00::/7, and 0xFF
        // is multicast.
        const auto* b = a6.s6_addr;
        return (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) || (b[0] & 0xFE) == 0xFC || b[0] == 0xFF;
    }
    return false;
}

std::vector<NetworkInterface> HandsetInterfaces::interfaces() const
{
    return m_network.with([](const Network& n) { return n.interfaces; });
}

void HandsetInterfaces::setInterfaces(std::vector<NetworkInterface> interfaces)
{
    m_network.with([&](Network& n) { n.interfaces = std::move(interfaces); });
}

RouteLookup HandsetInterfaces::defaultRoute() const
{
    return m_network.with([](const Network& n) {
        // An unreadable table reports no gateway, whatever the profile holds.
        if (!n.routingTableReadable)
            return RouteLookup{false, std::nullopt};
        return RouteLookup{true, n.gateway};
    });
}

int HandsetInterfaces::reachability() const
{
    return m_network.with([](const Network& n) { return n.reachability; });
}

bool HandsetInterfaces::currentPathPasses() const
{
    return m_network.with([](const Network& n) {
        // Any other reachability, including not reachable, passes.
        if (n.reachability == kReachabilityWiFi)
            return n.paths.wifi;
        if (n.reachability == kReachabilityCellular)
            return n.paths.cellular;
        return true;
    });
}

std::pair<int, int> HandsetInterfaces::switchWifi(bool on, int reachabilityAfter)
{
    // Parked entries are taken before the network lock is held, so the two guarded values are
    // never locked together; switching off takes nothing.
    auto parked = on ? m_parkedWifiInterfaces.exchange({}) : std::vector<NetworkInterface>{};
    std::vector<NetworkInterface> taken;
    auto change = m_network.with([&](Network& n) {
        const int before = n.reachability;
        if (on) {
            // Restored entries are appended at the end. A list of A, en0, B switched off and then
            // on again reads A, B, en0.
            n.interfaces.insert(n.interfaces.end(), parked.begin(), parked.end());
            n.reachability = reachabilityAfter;
        } else {
            auto wifi = [](const NetworkInterface& i) { return i.name == kWifiInterface; };
            // Every entry named en0 is copied out before the erase, so several Wi-Fi entries are
            // all parked.
            std::copy_if(n.interfaces.begin(), n.interfaces.end(), std::back_inserter(taken), wifi);
            std::erase_if(n.interfaces, wifi);
            n.reachability = reachabilityAfter;
        }
        return std::pair{before, n.reachability};
    });
    // Parking happens after the network lock is released. A second switch-off parks nothing more,
    // because en0 is already gone.
    if (!on && !taken.empty())
        m_parkedWifiInterfaces.with([&](std::vector<NetworkInterface>& p) { p.insert(p.end(), taken.begin(), taken.end()); });
    return change;
}

int HandsetInterfaces::exchangeReachability(int status)
{
    return m_network.with([status](Network& n) { return std::exchange(n.reachability, status); });
}

void HandsetInterfaces::announceReachability(int status)
{
    postMain(weak_from_this(), [status](HandsetInterfaces& self) { self.m_reachability.sendNext(status); });
}

std::optional<std::string> HandsetInterfaces::resolveHost(std::string_view host) const
{
    std::string name(host);
    if (isAddressLiteral(name))
        return name;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // localhost matches in any case, but the profile's host table is searched with the name
    // exactly as given.
    if (lower == "localhost")
        return std::string("127.0.0.1");
    return m_network.with([&](const Network& n) -> std::optional<std::string> {
        auto it = n.icmp.hosts.find(name);
        if (it == n.icmp.hosts.end())
            return std::nullopt;
        return it->second;
    });
}

bool HandsetInterfaces::hasRoute() const
{
    return m_network.with([](const Network& n) { return routes(n); });
}

bool HandsetInterfaces::echoAnswered(std::string_view address) const
{
    // Loopback answers even without a route; every other address needs one first.
    if (isLoopbackAddress(address))
        return true;
    return m_network.with([&](const Network& n) {
        if (!routes(n))
            return false;
        // These are checked in order: the phone's own up interfaces, then the gateway when the
        // profile says it answers, then the profile's answering list.
        for (const auto& i : n.interfaces)
            if (i.up && i.address == address)
                return true;
        if (n.icmp.gatewayAnswers && n.gateway == address)
            return true;
        const auto& answering = n.icmp.answering;
        return std::find(answering.begin(), answering.end(), address) != answering.end();
    });
}

Seconds HandsetInterfaces::echoRoundTrip() const
{
    return m_network.with([](const Network& n) { return n.icmp.roundTrip; });
}

HandsetInterfaces::HandsetInterfaces(const HandsetProfile& profile) : m_network(profile.network) {}

HandsetInterfaces::~HandsetInterfaces() = default;

std::string HandsetInterfaces::echoLoopback() const
{
    return m_network.with([](const Network& n) { return n.icmp.loopback; });
}

std::uint16_t HandsetInterfaces::echoResponderPort()
{
    std::string address = echoLoopback();
    std::lock_guard lock(m_responderMutex);
    if (m_responder && m_responder->address() == address)
        return m_responder->port();
    // The old responder is released before a new one starts. On failure m_responder stays empty
    // and 0 is returned, so the next call tries again.
    m_responder.reset();
    auto started = host::net::UdpEchoResponder::start(address);
    if (!started.ok()) {
        LOG_WARN("no UDP echo responder on {}: {}", address, started.error().reason);
        return 0;
    }
    m_responder = std::move(started.value());
    return m_responder->port();
}

ErrorOr<void> HandsetInterfaces::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_network, patch, [](const Network& n, HandsetProfile& p) { p.network = n; },
        [](const HandsetProfile& p, Network& n) { n = p.network; });
}

} // namespace host::device
