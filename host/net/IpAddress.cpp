/*
 * Parses address text with Asio and tests it for loopback or subnet membership. Before any
 * comparison, an IPv4-mapped IPv6 address is turned into plain IPv4. Subnet tests compare the
 * network bytes under a prefix mask. The netmask form converts a dotted mask into a prefix length.
 */
#include "host/net/IpAddress.h"

#include <asio/ip/address.hpp>

#include <bitset>
#include <optional>
#include <string>

namespace host::net {

namespace {

std::optional<asio::ip::address> parse(std::string_view text)
{
    asio::error_code ec;
    auto address = asio::ip::make_address(std::string(text), ec);
    if (ec)
        return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::address(asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()));
    return address;
}

template <class Bytes>
bool samePrefix(const Bytes& a, const Bytes& b, int prefixLength)
{
    int bits = prefixLength;
    for (std::size_t i = 0; i < a.size() && bits > 0; ++i, bits -= 8) {
        // With prefix 20: bytes 0 and 1 use 0xFF (bits 20, then 12), byte 2 uses 0xF0 (4 bits
        // left), and the loop then stops because bits is -4; prefix 0 compares nothing and returns
        // true.
        unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
        if ((a[i] & mask) != (b[i] & mask))
            return false;
    }
    return true;
}

} // namespace

bool isLoopbackAddress(std::string_view address)
{
    auto parsed = parse(address);
    return parsed && parsed->is_loopback();
}

bool isAddressInSubnet(std::string_view address, std::string_view network, int prefixLength)
{
    auto a = parse(address);
    auto n = parse(network);
    // A family mismatch or a negative prefix gives false; a prefix too large for the family gives
    // false on the next lines.
    if (!a || !n || a->is_v4() != n->is_v4() || prefixLength < 0)
        return false;
    if (a->is_v4())
        return prefixLength <= 32 && samePrefix(a->to_v4().to_bytes(), n->to_v4().to_bytes(), prefixLength);
    return prefixLength <= 128 && samePrefix(a->to_v6().to_bytes(), n->to_v6().to_bytes(), prefixLength);
}

bool isAddressInSubnet(std::string_view address, std::string_view network, std::string_view netmask)
{
    auto mask = parse(netmask);
    if (!mask || !mask->is_v4())
        return false;
    std::uint32_t bits = mask->to_v4().to_uint();
    // A contiguous mask is ones followed by zeros: its complement plus one is a power of two.
    std::uint32_t inverted = ~bits;
    if ((inverted & (inverted + 1)) != 0)
        return false;
    return isAddressInSubnet(address, network, static_cast<int>(std::bitset<32>(bits).count()));
}

} // namespace host::net
