#include "app/core/KelvoIpAddressTool.h"

#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/foundation/Regex.h"

#include <arpa/inet.h>

#include <array>

namespace {

// The address in its numeric text form, as the system converts it; nothing when it is no address of
// the family (a profile's text is outside input).
std::optional<std::string> numericText(const std::string& address, host::device::AddressFamily family)
{
    if (family == host::device::AddressFamily::IPv4) {
        in_addr raw{};
        char text[INET_ADDRSTRLEN];
        if (inet_pton(AF_INET, address.c_str(), &raw) != 1 || !inet_ntop(AF_INET, &raw, text, sizeof text))
            return std::nullopt;
        return std::string(text);
    }
    in6_addr raw{};
    char text[INET6_ADDRSTRLEN];
    if (inet_pton(AF_INET6, address.c_str(), &raw) != 1 || !inet_ntop(AF_INET6, &raw, text, sizeof text))
        return std::nullopt;
    return std::string(text);
}

std::string describe(const std::optional<std::map<std::string, std::string>>& table)
{
    if (!table)
        return "(null)";
    std::string out = "{";
    for (const auto& [key, value] : *table)
        out += "\n    \"" + key + "\" = \"" + value + "\";";
    return out + "\n}";
}

} // namespace

std::optional<std::map<std::string, std::string>> KelvoIpAddressTool::getIPAddressArray()
{
    std::map<std::string, std::string> table;
    for (const auto& entry : host::device::Handset::current().networkInterfaces()) {
        if (!entry.up || entry.family == host::device::AddressFamily::Link)
            continue;
        auto text = numericText(entry.address, entry.family);
        if (!text)
            continue;
        const bool v4 = entry.family == host::device::AddressFamily::IPv4;
        table[entry.name + (v4 ? "/ipv4" : "/ipv6")] = *text;
    }
    if (table.empty())
        return std::nullopt;
    return table;
}

std::string KelvoIpAddressTool::getIPAddress()
{
    static constexpr std::array<std::string_view, 8> kOrder = {
        "utun0/ipv4", "utun0/ipv6", "en0/ipv4",     "en0/ipv6",
        "en2/ipv4",   "en2/ipv6",   "pdp_ip0/ipv4", "pdp_ip0/ipv6",
    };
    auto table = getIPAddressArray();
    std::optional<std::string> candidate;
    for (std::string_view key : kOrder) {
        candidate.reset();
        if (table) {
            if (auto it = table->find(std::string(key)); it != table->end())
                candidate = it->second;
        }
        if (key.ends_with("ipv6")) {
            if (candidate && candidate->rfind("fe80", 0) != 0) {
                LOG_INFO("是ivp6，退出循环，打印当前IP:{}", *candidate);
                return *candidate;
            }
            continue;
        }
        if (candidate && isValidatIP(*candidate))
            return *candidate;
    }
    return candidate.value_or("error");
}

std::string KelvoIpAddressTool::getIpv4Address()
{
    auto table = getIPAddressArray();
    LOG_INFO("获取到的整个IP信息addresses: {}", describe(table));
    if (!table)
        return "error";
    for (std::string_view key : {"utun0/ipv4", "en0/ipv4", "en2/ipv4", "pdp_ip0/ipv4"}) {
        auto it = table->find(std::string(key));
        if (it != table->end() && isValidatIP(it->second))
            return it->second;
    }
    return "error";
}

std::string KelvoIpAddressTool::getIPType() { return isValidatIP(getIPAddress()) ? "04" : "06"; }

bool KelvoIpAddressTool::isValidatIP(std::string_view text)
{
    if (text.empty())
        return false;
    static const auto pattern = host::Regex::compile(
        "^([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\."
        "([01]?\\d\\d?|2[0-4]\\d|25[0-5])$");
    return pattern.ok() && pattern->firstMatch(text).has_value();
}
