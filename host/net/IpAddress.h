#pragma once
// Tests on IP addresses given as text, for deciding which peers a server lets in.
#include <string_view>

namespace host::net {

// 127.0.0.0/8, ::1 and IPv4-mapped loopback. False for text that is not an address.
bool isLoopbackAddress(std::string_view address);
// Whether address lies in network/prefixLength ("192.168.31.7" in "192.168.31.0"/24). Both must be
// of the same family (IPv4-mapped IPv6 counts as IPv4); false for text that is not an address.
bool isAddressInSubnet(std::string_view address, std::string_view network, int prefixLength);
// The same with a dotted netmask ("255.255.255.0"), as an interface reports it; false when the mask
// is not a contiguous one.
bool isAddressInSubnet(std::string_view address, std::string_view network, std::string_view netmask);

} // namespace host::net
