#pragma once
// The phone's interface addresses and the one the application calls its own: the station pairing
// screen shows getIpv4Address, the inspection data give getIPAddress (the station's file URLs and the
// address query). Class methods only; every call asks the phone again.
#include <map>
#include <optional>
#include <string>
#include <string_view>

class KelvoIpAddressTool {
public:
    // "<interface>/ipv4" or "<interface>/ipv6" -> address, for the interfaces that are up; of several
    // addresses of one family the last enumerated wins. Nothing when no interface has an address.
    static std::optional<std::map<std::string, std::string>> getIPAddressArray();
    // The tunnel, Wi-Fi, second Wi-Fi, then cellular address; an IPv6 address counts unless it is
    // link-local. "error" when there is nothing at all.
    static std::string getIPAddress();
    // The first valid IPv4 address of the tunnel, Wi-Fi, second Wi-Fi and cellular interfaces; "error".
    static std::string getIpv4Address();
    // "04" when getIPAddress is an IPv4 address, else "06".
    static std::string getIPType();
    // Four decimal parts of 0-255, one to three digits each, nothing around them.
    static bool isValidatIP(std::string_view text);
};
