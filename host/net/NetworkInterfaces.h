#pragma once
// This machine's own network interfaces, as the system lists them (getifaddrs): where a server may
// listen for peers on the local network, and the subnet those peers come from. Unlike the simulated
// handset's interfaces, these are real.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::net {

struct InterfaceAddress {
    std::string name;    // "lo", "eth0"
    std::string address; // dotted IPv4
    std::string netmask; // dotted, "255.255.255.0"
    bool loopback = false;
    bool operator==(const InterfaceAddress&) const = default;
};

// The IPv4 addresses of the interfaces that are up.
std::vector<InterfaceAddress> localInterfaceAddresses();

// The interface that holds an IPv4 address: the one with exactly that address, else a loopback
// interface whose subnet contains it (the system answers every 127/8 address on lo, which lists
// only 127.0.0.1/8). Nothing for the wildcard 0.0.0.0, for other addresses and for text that is no
// IPv4 address.
std::optional<InterfaceAddress> interfaceForAddress(std::string_view address,
                                                    const std::vector<InterfaceAddress>& interfaces);
std::optional<InterfaceAddress> interfaceForAddress(std::string_view address);

// Loopback (127/8, ::1), or an IPv4 address that one of this machine's interfaces holds: where a
// program of this project may open a connection.
bool isThisMachinesAddress(std::string_view address);

} // namespace host::net
