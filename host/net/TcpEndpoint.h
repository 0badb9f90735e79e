#pragma once
// One end of a TCP connection: an address as text ("192.168.1.20", "::1") and a port.
#include <cstdint>
#include <string>

namespace host::net {

struct TcpEndpoint {
    std::string address;
    std::uint16_t port = 0;

    std::string toString() const
    {
        if (address.find(':') != std::string::npos)
            return "[" + address + "]:" + std::to_string(port);
        return address + ":" + std::to_string(port);
    }
    bool operator==(const TcpEndpoint&) const = default;
};

} // namespace host::net
