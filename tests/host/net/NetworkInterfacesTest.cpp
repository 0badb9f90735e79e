/*
 * Tests interfaceForAddress, which maps an IPv4 address text to the interface that holds it, first
 * against a fixed list and then against the system's own interfaces from localInterfaceAddresses.
 */
#include "host/net/NetworkInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using host::net::InterfaceAddress;
using host::net::interfaceForAddress;

TEST(NetworkInterfacesTest, AnAddressBelongsToTheInterfaceThatHoldsItOrToLoopbacksSubnet)
{
    const InterfaceAddress lo{"lo", "127.0.0.1", "255.0.0.0", true};
    const InterfaceAddress eth{"eth0", "192.168.40.7", "255.255.255.0", false};
    const InterfaceAddress wlan{"wlan0", "10.20.0.3", "255.255.0.0", false};
    const std::vector<InterfaceAddress> interfaces{lo, eth, wlan};
    struct Case {
        const char* address;
        std::optional<InterfaceAddress> expected;
    };
    const Case cases[] = {
        {"192.168.40.7", eth},
        {"10.20.0.3", wlan},
        {"127.0.0.1", lo},
        // The system answers every 127/8 address on lo; other interfaces only their own address.
        {"127.0.0.2", lo},
        {"127.255.0.9", lo},
        {"192.168.40.8", std::nullopt},
        {"10.20.9.9", std::nullopt},
        {"0.0.0.0", std::nullopt},
        {"::1", std::nullopt},
        {"eth0", std::nullopt},
        {"", std::nullopt},
        {"192.168.40.7 ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(interfaceForAddress(c.address, interfaces), c.expected);
    }
}

TEST(NetworkInterfacesTest, TheSystemListsLoopback)
{
    auto all = host::net::localInterfaceAddresses();
    // Looks for loopback by its address and not by its name, since the test does not depend on the
    // interface's name.
    auto lo = std::find_if(all.begin(), all.end(), [](const InterfaceAddress& i) { return i.address == "127.0.0.1"; });
    ASSERT_NE(lo, all.end());
    EXPECT_TRUE(lo->loopback);
    EXPECT_EQ(lo->netmask, "255.0.0.0");
    EXPECT_EQ(interfaceForAddress("127.0.0.2"), *lo);
    // An address of the documentation range is held by no interface here.
    EXPECT_FALSE(interfaceForAddress("192.0.2.77"));
}

} // namespace
