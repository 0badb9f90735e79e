/*
 * Reads this machine's IPv4 interface addresses with getifaddrs and matches address text against
 * them. Text is first put in the form inet_ntop gives, then compared with the listed addresses.
 * Loopback subnets get a second match, for loopback addresses that the system answers but does not
 * list. The overloads without a list read the interfaces again on every call.
 */
#include "host/net/NetworkInterfaces.h"

#include "host/net/IpAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace host::net {

namespace {

// Empty for a null pointer or a non-IPv4 family; callers treat an empty result as "no address".
std::string dotted(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    if (!inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text))
        return {};
    return text;
}

std::optional<in_addr> parseIPv4(std::string_view text)
{
    in_addr out{};
    // inet_pton returns 1 only for valid dotted IPv4, so IPv6 text is rejected here.
    if (inet_pton(AF_INET, std::string(text).c_str(), &out) != 1)
        return std::nullopt;
    return out;
}

} // namespace

std::vector<InterfaceAddress> localInterfaceAddresses()
{
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    // getifaddrs gives one entry per address, so an interface with several IPv4 addresses yields
    // several items with the same name.
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        InterfaceAddress item;
        item.name = entry->ifa_name ? entry->ifa_name : "";
        item.address = dotted(entry->ifa_addr);
        // The netmask pointer may be null; dotted then gives an empty netmask, which the subnet
        // match in interfaceForAddress skips.
        item.netmask = dotted(entry->ifa_netmask);
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (!item.address.empty())
            out.push_back(std::move(item));
    }
    // The list is freed only after the copies are made, because the items copy their strings from
    // it.
    freeifaddrs(list);
    return out;
}

std::optional<InterfaceAddress> interfaceForAddress(std::string_view address, const std::vector<InterfaceAddress>& interfaces)
{
    auto parsed = parseIPv4(address);
    if (!parsed || parsed->s_addr == htonl(INADDR_ANY))
        return std::nullopt;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr = *parsed;
    // Round-trips the parsed address through inet_ntop, so the comparison uses the same text form
    // as the listed addresses.
    std::string canonical = dotted(reinterpret_cast<const sockaddr*>(&v4));
    for (const auto& entry : interfaces)
        if (entry.address == canonical)
            return entry;
    for (const auto& entry : interfaces)
        if (entry.loopback && !entry.netmask.empty() && isAddressInSubnet(canonical, entry.address, entry.netmask))
            return entry;
    return std::nullopt;
}

std::optional<InterfaceAddress> interfaceForAddress(std::string_view address)
{
    return interfaceForAddress(address, localInterfaceAddresses());
}

bool isThisMachinesAddress(std::string_view address)
{
    // Checked first, so ::1 and 127/8 pass without reading the interfaces.
    if (isLoopbackAddress(address))
        return true;
    auto parsed = parseIPv4(address);
    if (!parsed || parsed->s_addr == htonl(INADDR_ANY))
        return false;
    // Compares the text exactly as given with the listed dotted forms.
    for (const auto& entry : localInterfaceAddresses())
        if (entry.address == address)
            return true;
    return false;
}

} // namespace host::net
