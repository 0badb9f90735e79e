// The hardware facts of the report's device information on phones the shipped profiles do not cover:
// the chip table's edges, the processor architectures, the screen of an old system, still images of
// equal area and a regulatory number held as text or in hexadecimal.
#include "app/core/Util.h"
#include "app/core/KelvoHardwareInfo.h"
#include "app/core/KelvoIpAddressTool.h"
#include "host/device/GlContext.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Each test gets a fresh scoped environment whose handset profile is patched per row; nothing
// carries over between tests.
class HardwareInfoTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    void apply(const json& patch)
    {
        auto applied = host::device::Handset::current().apply(patch);
        // On a rejected patch this assertion ends only the helper and reports the handset's
        // reason.
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }
};

TEST_F(HardwareInfoTest, ChipNameByThePlatformAnswer)
{
    // Most answers match whatever their letter case, yet "S8000" and any non-string answer give an
    // empty name, as do platforms missing from the table.
    const std::pair<json, const char*> rows[] = {
        {"t8015", ""},        {"S5L8955X", "A6X"}, {"s5l8960x", "A7"}, {"s5l8965x", "A7"}, {"t8010", "A10"},
        {"t7000", "A8"},      {"t7001", "A8X"},    {"s5l8950x", "A6"}, {"s5l8942x", "A5"}, {"s5l8945x", "A5X"},
        {"s5l8930x", "A4"},   {"s8000", "A9"},     {"s8003", "A9"},    {"s8001", "A9"},
        // A9 only by the answer exactly as given, not lower-cased.
        {"S8000", ""},        {"t8030", ""},       {42, ""},
    };
    for (const auto& [answer, chip] : rows) {
        SCOPED_TRACE(answer.dump());
        apply({{"gestalt", {{"HardwarePlatform", answer}}}});
        EXPECT_EQ(KelvoHardwareInfo::cpuType(), chip);
    }
    // A profile with no platform answer also gives an empty name.
    apply({{"gestalt", nullptr}});
    EXPECT_EQ(KelvoHardwareInfo::cpuType(), "");
}

TEST_F(HardwareInfoTest, ArchitectureByTypeAndSubtype)
{
    struct Row {
        json type, subtype;
        const char* arch;
    };
    // Subtypes of type 12 that are not in the table fall back to "ARM"; an unknown or missing type
    // gives an empty string. The x86 name carries a trailing space in the expected text.
    const Row rows[] = {
        {16777228, 1, "ARM64V8"}, {16777228, 2, "ARM64"}, {12, 9, "ARMV7"},  {12, 11, "ARMV7S"}, {12, 5, "ARMV4T"},
        {12, 16, "ARMV7EM"},      {12, 4, "ARM"},         {12, 17, "ARM"},   {7, 3, "x86 "},     {18, 0, ""},
        {nullptr, 1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type.dump() + "/" + row.subtype.dump());
        apply({{"sysctl", {{"hw.cputype", row.type}, {"hw.cpusubtype", row.subtype}}}});
        EXPECT_EQ(KelvoHardwareInfo::cpuArch(), row.arch);
    }
}

TEST_F(HardwareInfoTest, ScreenHeightFirst)
{
    // System 8 and later: the native pixels; before: the points times the scale, each cut to a whole number.
    apply({{"screen", {{"points", {414, 896}}, {"scale", 3}, {"nativePixels", {1242, 2688}}}}});
    // The height comes first: native pixels of 1242 by 2688 give "2688x1242".
    EXPECT_EQ(KelvoHardwareInfo::displayResolution(), "2688x1242");
    apply({{"identity", {{"systemVersion", "7.1.2"}}}, {"screen", {{"points", {320, 568.5}}, {"scale", 2}}}});
    // 568.5 points times scale 2 is 1137, and 320 times 2 is 640.
    EXPECT_EQ(KelvoHardwareInfo::displayResolution(), "1137x640");
}

TEST_F(HardwareInfoTest, LargestStillImageOfTheFirstCamera)
{
    // Only the first camera at each position counts, so the second back camera's larger format is
    // ignored. Between formats of equal area the one listed first is kept.
    apply({{"cameras",
            {{{"position", "front"}, {"formats", {{640, 480}, {480, 640}, {320, 240}}}},
             {{"position", "back"}, {"formats", {{1920, 1080}, {4032, 3024}, {3024, 4032}}}},
             {{"position", "back"}, {"formats", {{8000, 6000}}}}}}});
    EXPECT_EQ(KelvoHardwareInfo::faceTimeResolution(), "640x480");
    EXPECT_EQ(KelvoHardwareInfo::backCameraResolution(), "4032x3024");
    apply({{"cameras", json::array()}});
    // No cameras give "0x0" rather than an empty string.
    EXPECT_EQ(KelvoHardwareInfo::backCameraResolution(), "0x0");
}

TEST_F(HardwareInfoTest, RegulatoryNumberOfTheFirstBoardEntry)
{
    auto registry = [](const json& properties) {
        // A root entry with a single board child that carries the given properties.
        return json{{"registry", {{"name", "Root"}, {"children", {{{"name", "N104AP"}, {"properties", properties}}}}}}};
    };
    const std::pair<json, const char*> rows[] = {
        {{{"regulatory-model-number", {{"$text", "A2223\u0000\u0000\u0000"}}}}, "A2223"},
        // Only the quoted text of a data property is cut out of the dumped line; any other form keeps
        // the rest of the line, as the phone's own reader does.
        {{{"model", {{"$text", "iPhone12,1\u0000"}}}, {"regulatory-model-number", "A2111"}},
         "regulatory-model-number = A2111"},
        {{{"regulatory-model-number", {{"$data", "0a1b00"}}}}, "regulatory-model-number = <0a1b00>"},
        {{{"model", {{"$text", "iPhone12,1\u0000"}}}}, ""},
    };
    for (const auto& [properties, number] : rows) {
        SCOPED_TRACE(properties.dump());
        apply(registry(properties));
        EXPECT_EQ(KelvoHardwareInfo::modelOfA(), number);
    }
    // Without a registry the number is empty.
    apply({{"registry", nullptr}});
    EXPECT_EQ(KelvoHardwareInfo::modelOfA(), "");
}

TEST_F(HardwareInfoTest, TouchIdOnlyForTouchIdHardware)
{
    const std::pair<json, const char*> rows[] = {
        {{{"type", "touchID"}, {"contextAvailable", true}, {"canEvaluateError", nullptr}}, "YES"},
        {{{"type", "touchID"}, {"contextAvailable", true}, {"canEvaluateError", -7}}, "YES"},
        // A Face ID phone with no face enrolled is no Touch ID phone.
        {{{"type", "faceID"}, {"contextAvailable", true}, {"canEvaluateError", -7}}, "NO"},
        {{{"type", "none"}, {"contextAvailable", true}, {"canEvaluateError", -6}}, "NO"},
    };
    for (const auto& [biometrics, status] : rows) {
        SCOPED_TRACE(biometrics.dump());
        apply({{"biometrics", biometrics}});
        EXPECT_EQ(KelvoHardwareInfo::touchIDAvailable(), status);
    }
}

TEST_F(HardwareInfoTest, StorageBandOfVar)
{
    // n x 1.1 GiB in whole bytes (4 x 1.1 GiB is 4,724,464,025) against the size of "/var".
    const std::pair<json, const char*> rows[] = {
        {{{"blockSize", 1}, {"blocks", 4724464025LL}, {"freeBlocks", 0}}, "4G"},
        {{{"blockSize", 1}, {"blocks", 4724464026LL}, {"freeBlocks", 0}}, "8G"},
        {{{"blockSize", 1000}, {"blocks", 128000000}, {"freeBlocks", 0}}, "128G"},
        // An unanswered query has no band (no invented 4G).
        {nullptr, ""},
    };
    for (const auto& [stats, band] : rows) {
        SCOPED_TRACE(stats.dump());
        // Without "/" a "/var" that is not there cannot be queried.
        apply({{"fileSystems", {{"/", nullptr}, {"/var", stats}}}});
        EXPECT_EQ(KelvoHardwareInfo::storageCapacity(), band);
    }
}

TEST_F(HardwareInfoTest, GraphicsOfTheModelsApiVersion)
{
    using host::device::GlContext;
    using host::device::GlContextInfo;
    struct Row {
        const char* model;
        json versions;
        const char* renderer;
    };
    // "iPhone 5" and "iPhone 5c" ask for version 2, every other model for version 3.
    const Row rows[] = {
        {"iPhone12,1", {2, 3}, "A13 GPU (M)"},  {"iPhone12,1", {2}, ""},     {"iPhone5,1", {2}, "A13 GPU (M)"},
        {"iPhone5,3", {2}, "A13 GPU (M)"},      {"iPhone5,3", {3}, ""},      {"iPhone6,1", {2}, ""},
    };
    // The caller's own context is current again afterwards, whatever the query did.
    auto own = std::make_shared<const GlContextInfo>(GlContextInfo{3, "caller", "caller"});
    // Gives the check below a known context to compare against after each query.
    GlContext::setCurrent(own);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.model) + " " + row.versions.dump());
        apply({{"identity", {{"modelIdentifier", row.model}}},
               {"gl", {{"renderer", "Apple A13 GPU (Apple M)"}, {"vendor", "Apple Inc."}, {"apiVersions", row.versions}}}});
        EXPECT_EQ(KelvoHardwareInfo::gpuType(), row.renderer[0] ? std::string(row.renderer) : "");
        EXPECT_EQ(KelvoHardwareInfo::gpuVendor(), row.renderer[0] ? "Apple Inc." : "");
        EXPECT_EQ(GlContext::current(), own);
    }
    // Without a graphics answer the renderer is empty and the caller's context is still restored.
    apply({{"gl", nullptr}});
    EXPECT_EQ(KelvoHardwareInfo::gpuType(), "");
    EXPECT_EQ(GlContext::current(), own);
    // Clears the context this test set, so it does not outlive the test.
    GlContext::setCurrent(nullptr);
}

TEST_F(HardwareInfoTest, MemoryBands)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
    // Bands step up at each size boundary: 256 MiB is "256M", one MiB more is "512M", 513 MiB is
    // "1G", about 3.6 GiB is "4G" and 6144 MiB is "6G". 64 GiB has no band at all.
    const std::pair<std::uint64_t, std::optional<std::string>> rows[] = {
        {256 * MiB, "256M"}, {256 * MiB + MiB, "512M"}, {512 * MiB + MiB, "1G"},
        {3876257792ULL, "4G"}, {6144 * MiB, "6G"},      {64 * 1024 * MiB, std::nullopt},
    };
    for (const auto& [bytes, band] : rows) {
        SCOPED_TRACE(bytes);
        apply({{"physicalMemory", bytes}});
        EXPECT_EQ(KelvoHardwareInfo::ramCapacity(), band);
        // The raw byte count is given as plain decimal text, whatever the band.
        EXPECT_EQ(KelvoHardwareInfo::ramOfbytes(), std::to_string(bytes));
    }
}

TEST_F(HardwareInfoTest, DefaultProfileFacts)
{
    // With no patch the readers answer from the default handset profile.
    EXPECT_EQ(KelvoHardwareInfo::displayResolution(), "1792x828");
    EXPECT_EQ(KelvoHardwareInfo::modelOfA(), "A2223");
    EXPECT_EQ(KelvoHardwareInfo::gpuType(), "A13 GPU");
}

// Reuses the handset patching and replaces only the network's interface list.
class IpAddressToolTest : public HardwareInfoTest {
protected:
    void interfaces(const json& list) { apply({{"network", {{"interfaces", list}}}}); }
};

TEST_F(IpAddressToolTest, PreferredAddresses)
{
    auto v4 = [](const char* name, const char* address, bool up = true) {
        return json{{"name", name}, {"family", "ipv4"}, {"address", address}, {"up", up}};
    };
    auto v6 = [](const char* name, const char* address) {
        // IPv6 entries carry no "up" field, and the rows below show they are still picked.
        return json{{"name", name}, {"family", "ipv6"}, {"address", address}};
    };
    struct Row {
        const char* name;
        json list;
        const char* any;
        const char* ipv4;
    };
    // Tunnels are preferred over Wi-Fi, a link-local IPv6 is passed over while anything else
    // exists, and the last address of an interface wins. The IPv4 reader skips IPv6 entirely, and
    // "error" is the answer when nothing is found.
    const Row rows[] = {
        {"Wi-Fi IPv4 beside a link-local IPv6", {v6("en0", "fe80::1"), v4("en0", "192.168.1.23")}, "192.168.1.23",
         "192.168.1.23"},
        {"a tunnel comes first", {v4("en0", "192.168.1.23"), v4("utun0", "10.8.0.2")}, "10.8.0.2", "10.8.0.2"},
        {"a routable IPv6 of the tunnel beats Wi-Fi", {v4("en0", "192.168.1.23"), v6("utun0", "2001:db8::5")},
         "2001:db8::5", "192.168.1.23"},
        {"of several addresses the last one enumerated", {v4("en0", "192.168.1.23"), v4("en0", "192.168.1.99")},
         "192.168.1.99", "192.168.1.99"},
        {"an interface that is down gives nothing", {v4("en0", "192.168.1.23", false), v4("pdp_ip0", "10.1.2.3")},
         "10.1.2.3", "10.1.2.3"},
        {"cellular link-local only: the last key's value", json::array({v6("pdp_ip0", "fe80::9")}), "fe80::9", "error"},
        {"nothing up", json::array({v4("en0", "192.168.1.23", false)}), "error", "error"},
        {"no interfaces", json::array(), "error", "error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        interfaces(row.list);
        EXPECT_EQ(KelvoIpAddressTool::getIPAddress(), row.any);
        EXPECT_EQ(KelvoIpAddressTool::getIpv4Address(), row.ipv4);
    }
    interfaces(json::array());
    // No interfaces give no map at all rather than an empty one.
    EXPECT_EQ(KelvoIpAddressTool::getIPAddressArray(), std::nullopt);
    interfaces({v4("en0", "192.168.1.23"), v6("en0", "fe80::1"), v4("lo0", "127.0.0.1")});
    // Keys are the interface name and family joined by a slash, and loopback and link-local
    // addresses are included.
    EXPECT_EQ(KelvoIpAddressTool::getIPAddressArray(),
              (std::map<std::string, std::string>{
                  {"en0/ipv4", "192.168.1.23"}, {"en0/ipv6", "fe80::1"}, {"lo0/ipv4", "127.0.0.1"}}));
    // "04" while an IPv4 address is present; "06" once the list holds only IPv6.
    EXPECT_EQ(KelvoIpAddressTool::getIPType(), "04");
    interfaces(json::array({v6("en0", "2001:db8::7")}));
    EXPECT_EQ(KelvoIpAddressTool::getIPType(), "06");
}

TEST_F(IpAddressToolTest, IPv4Pattern)
{
    // Each part may have one to three digits, leading zeros included, and must be at most 255;
    // there must be exactly four parts with no leading space or stray dot. A single trailing
    // newline is still accepted.
    const std::pair<const char*, bool> rows[] = {
        {"01.02.03.004", true}, {"255.255.255.255", true}, {"0.0.0.0", true}, {"256.1.1.1", false},
        {"1.2.3", false},       {"", false},               {" 1.2.3.4", false},
        {"1.2.3.4.5", false},   {"0001.2.3.4", false},  {"1..2.3", false},
        {"1.2.3.4.", false},    {".1.2.3.4", false},    {"199.249.250.25", true},
        {"1.2.3.260", false},   {"300.1.1.1", false},   {"1.2.3.4\n", true},
        {"1.2.3.a", false},
    };
    for (const auto& [text, valid] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(KelvoIpAddressTool::isValidatIP(text), valid);
    }
}

} // namespace
