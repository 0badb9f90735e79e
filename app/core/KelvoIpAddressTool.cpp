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

// Four parts of one to three digits separated by dots, each at most 255 (leading zeros allowed).
bool isDottedQuad(std::string_view text)
{
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        auto dot = text.find('.', start);
        auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || part.size() > 3)
            return false;
        int value = 0;
        for (char c : part)
            value = value * 10 + (c - '0');
        if (value > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts == 4;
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
    static constexpr std::array<std::pair<std::string_view, bool>, 8> kOrder = {{
        {"utun0", true}, {"utun0", false}, {"en0", true},     {"en0", false},
        {"en2", true},   {"en2", false},   {"pdp_ip0", true}, {"pdp_ip0", false},
    }};
    // The station asks for this with every address query: the entries of getIPAddressArray are looked
    // up one by one instead of building the whole table. As there, the last entry of a name and
    // family whose address converts is the one that counts.
    const auto interfaces = host::device::Handset::current().networkInterfaces();
    auto entryFor = [&](std::string_view name, bool v4) -> std::optional<std::string> {
        for (auto it = interfaces.rbegin(); it != interfaces.rend(); ++it) {
            if (!it->up || it->family == host::device::AddressFamily::Link || it->name != name ||
                (it->family == host::device::AddressFamily::IPv4) != v4)
                continue;
            if (auto text = numericText(it->address, it->family))
                return text;
        }
        return std::nullopt;
    };
    std::optional<std::string> candidate;
    for (const auto& [name, v4] : kOrder) {
        candidate = entryFor(name, v4);
        if (!v4) {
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
    // The station's address query asks for this every time: a text of ASCII digits and dots (every
    // address the system prints) is checked by hand, with the pattern's meaning; anything else (other
    // scripts' digits, a line end) goes to the pattern itself.
    if (text.find_first_not_of("0123456789.") == std::string_view::npos)
        return isDottedQuad(text);
    static const auto pattern = host::Regex::compile(
        "^([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\."
        "([01]?\\d\\d?|2[0-4]\\d|25[0-5])$");
    return pattern.ok() && pattern->firstMatch(text).has_value();
}
