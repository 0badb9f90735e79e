/*
 * Exercises Util's device-facing helpers against a simulated handset whose state comes from JSON
 * profiles and patches. Each test either patches Handset::current() through apply() or replaces
 * the whole state with a profile through use(), then checks what Util reports: names, storage and
 * RAM bands, region, colour, network, SIM, biometrics and capability probes. The fixture copies
 * everything the shared logger writes into a string, so tests can assert on log lines; clearLog()
 * comes before the call whose output matters. Tests that patch nothing read the default profile,
 * which the expectations show as a 4G, 128G phone on 16.5 with model number MWLT2 and region CH.
 */
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/ostream_sink.h>

#include <filesystem>
#include <sstream>

namespace {

using host::device::Handset;
using nlohmann::json;

// The storage and RAM tables build their byte counts from these two units, so each band edge reads
// as a whole number of MiB or GiB.
constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t kGiB = 1073741824;

// Each test gets its own ScopedAppEnvironment plus a capture of the shared logger's output.
class UtilDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink writes into m_lines, and it is added at Verbose so tests can find lines logged
        // at that level.
        m_log = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_lines);
        host::Logger::current().addSink(m_log, host::LogLevel::Verbose);
    }
    // The sink holds a reference to m_lines, which is destroyed with the fixture, so it must leave
    // the shared logger before then.
    void TearDown() override { host::Logger::current().removeSink(m_log); }

    // Replaces the whole handset state with a profile file from the default profile's directory; a
    // failed install fails the test and reports the reason.
    void use(const char* profileName)
    {
        auto installed = Handset::installProfile(host::device::defaultProfilePath().parent_path() / profileName);
        ASSERT_TRUE(installed.ok()) << installed.error().reason;
    }
    // Changes only the keys named in the patch; the cases rely on this, for example when
    // physicalMemory changes while storage stays at 128G.
    void apply(const json& patch)
    {
        auto applied = Handset::current().apply(patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }
    std::string logged() const { return m_lines.str(); }
    // Emptying the stream means a later find() can only match output produced after this call.
    void clearLog() { m_lines.str(""); }

    host::ScopedAppEnvironment env;
    std::ostringstream m_lines;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_log;
};

// Unknown identifiers, including one that differs only in letter case, come back unchanged. Both
// simulator architectures give "Simulator", and an empty identifier gives "Unknown".
TEST_F(UtilDeviceTest, MarketingNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"iPhone13,2", "iPhone 12"},
        {"iPhone12,4", "iPhone 12 Pro Max"},
        {"iPhone7,1", "iPhone 6 plus"},
        {"iPhone8,2", "iPhone 6s plus"},
        {"iPhone10,6", "iPhone X"},
        {"iPhone11,6", "iPhone XS Max"},
        {"iPod7,1", "iPod Touch (6 Gen)"},
        {"iPad5,2", "iPad mini4"},
        {"iPad6,4", "iPad Pro (9.7 inch)"},
        {"iPad8,2", "11-inch iPad Pro"},
        {"x86_64", "Simulator"},
        {"i386", "Simulator"},
        {"iPhone14,2", "iPhone14,2"},
        {"iphone13,2", "iphone13,2"},
        {"", "Unknown"},
    };
    for (const auto& [identifier, name] : cases) {
        SCOPED_TRACE(identifier);
        // Only the model identifier changes; platformIdentifierString must echo it raw while
        // platformString translates it.
        apply({{"identity", {{"modelIdentifier", identifier}}}});
        EXPECT_EQ(Util::platformIdentifierString(), identifier);
        EXPECT_EQ(Util::platformString(), name);
    }
}

// totalDiskSpaceInGBytes takes blockSize × blocks of /var and rounds up to a sales size, all
// powers of two here. So 119 GiB gives 128G, exactly 8 GiB gives 8G, one byte more gives 16G, and
// a single 4096-byte block still gives 8G. At 1024 GiB and above the rounding switches to whole
// GiB rounded down, so 1024 GiB plus one block stays 1024G.
TEST_F(UtilDeviceTest, StorageSizeIsRoundedUpToASalesSize)
{
    struct Case {
        std::uint64_t blockSize;
        std::uint64_t blocks;
        const char* expected;
    };
    const Case cases[] = {
        {4096, 119 * kGiB / 4096, "128G"}, // a 128 GB phone's data partition
        {1, 8 * kGiB, "8G"},
        {1, 8 * kGiB + 1, "16G"},
        {4096, 1, "8G"},
        {4096, 64 * kGiB / 4096, "64G"},
        {4096, 1024 * kGiB / 4096, "1024G"},
        {4096, 1024 * kGiB / 4096 + 1, "1024G"}, // above 1 TiB: whole GiB, rounded down
        {4096, 2560 * kGiB / 4096 + 100, "2560G"},
    };
    for (const auto& c : cases) {
        // The trace shows the total byte count, since that alone decides the band.
        SCOPED_TRACE(std::to_string(c.blockSize * c.blocks));
        // freeBlocks is pinned to 0 because only the total is under test here.
        apply({{"fileSystems", {{"/var", {{"blockSize", c.blockSize}, {"blocks", c.blocks}, {"freeBlocks", 0}}}}}});
        EXPECT_EQ(Util::totalDiskSpaceInGBytes(), c.expected);
    }
}

// The sparse profile's /var query fails, so the total is nullopt rather than the smallest band,
// free space reads "0 MB", and the memory line shows "(null)" for capacity while RAM still reads
// 2G.
TEST_F(UtilDeviceTest, AFailedVarQueryGivesNoStorageSizeRatherThan8G)
{
    use("sparse.json");
    EXPECT_EQ(Util::totalDiskSpaceInGBytes(), std::nullopt);
    EXPECT_EQ(Util::freeDiskSpaceInGBytes(), "0 MB");
    EXPECT_EQ(Util::getMemoryInfo(), "内存:2G | 容量:(null)");
}

// Free space is freeBlocks × blockSize in whole MiB rounded down: 511 × 4096 is just under 2 MiB,
// which gives "1 MB". The iphone.json profile then reports its own 81920 MB.
TEST_F(UtilDeviceTest, FreeSpaceInWholeMegabytes)
{
    apply({{"fileSystems", {{"/var", {{"blockSize", 4096}, {"blocks", 1000000}, {"freeBlocks", 511}}}}}});
    EXPECT_EQ(Util::freeDiskSpaceInGBytes(), "1 MB"); // 2,093,056 bytes
    use("iphone.json");
    EXPECT_EQ(Util::freeDiskSpaceInGBytes(), "81920 MB");
}

// Anything up to 256 MiB plus a MiB less one byte, including 0, is "256M", and 257 MiB moves to
// "512M". Bytes are compared in whole MiB, so 6144 MiB + 1048575 bytes is still 6G. Past 16 GiB +
// 1 MiB no band applies and the result is nullopt.
TEST_F(UtilDeviceTest, RamBands)
{
    const std::pair<std::uint64_t, std::optional<std::string>> cases[] = {
        {0, "256M"},
        {256 * kMiB + kMiB - 1, "256M"},
        {257 * kMiB, "512M"},
        {2147483648ULL, "2G"},
        {3000000000ULL, "3G"},
        {3876257792ULL, "4G"},
        {6443499519ULL, "6G"}, // 6144 MiB plus a MiB less one byte: still whole 6144 MiB
        {6443499520ULL, "8G"}, // beyond 6G: was nil, a modern phone's memory
        {7900000000ULL, "8G"},
        {8 * kGiB + kMiB - 1, "8G"},
        {8 * kGiB + kMiB, "12G"},
        {11700000000ULL, "12G"},
        {16 * kGiB, "16G"},
        {16 * kGiB + kMiB, std::nullopt},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Util::formatRamSizeInG(bytes), expected);
    }
}

// The memory line joins the formatted RAM and storage; only RAM moves when physicalMemory is
// patched.
TEST_F(UtilDeviceTest, MemoryLineOfAModernPhoneShowsItsRam)
{
    EXPECT_EQ(Util::getMemoryInfo(), "内存:4G | 容量:128G");
    apply({{"physicalMemory", 7900000000ULL}});
    EXPECT_EQ(Util::getMemoryInfo(), "内存:8G | 容量:128G");
}

// The lookup returns any other text unchanged, so only the two labels change and the values keep
// their format.
TEST_F(UtilDeviceTest, MemoryLineSaysItsWordsInTheChosenLanguage)
{
    setLocalizedTextLookup([](std::string_view source) {
        return source == "内存" ? std::string("RAM") : source == "容量" ? std::string("Storage") : std::string(source);
    });
    EXPECT_EQ(Util::getMemoryInfo(), "RAM:4G | Storage:128G");
}

// formatRomSizeInG lets a size run up to 10% over a band before moving up: 4 × 1.1 GiB stays 4G
// and one byte more gives 8G. Both 128,000,000,000 bytes and 119 GiB land on 128G, and UINT64_MAX
// still yields a band rather than failing.
TEST_F(UtilDeviceTest, RomBands)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "4G"},
        {4724464025ULL, "4G"}, // 4 x 1.1 GiB in whole bytes
        {4724464026ULL, "8G"},
        {128000000000ULL, "128G"},
        {119 * kGiB, "128G"},
        {UINT64_MAX, "2147483648G"},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Util::formatRomSizeInG(bytes), expected);
    }
}

// The cases fix these rules: an N model in CH gives "N_CH", a 3A model gives "3_EXHIBITION" in
// either region, and other combinations return the region as is. A missing RegionCode gives
// nullopt. deviceIsSmuggled is true only for LL, ZA and the missing region.
TEST_F(UtilDeviceTest, RegionRules)
{
    struct Case {
        std::optional<std::string> region;
        std::string model;
        std::optional<std::string> expected;
        bool smuggled;
    };
    const Case cases[] = {
        {"CH", "N123", "N_CH", false},
        {"CH", "MWLT2", "CH", false},
        {"CH", "3A123", "3_EXHIBITION", false},
        {"US", "3A123", "3_EXHIBITION", false},
        {"LL", "N123", "LL", true},
        {"HK", "MX", "HK", false},
        {"ZP", "MX", "ZP", false},
        {"ZA", "MX", "ZA", true},
        {std::nullopt, "N123", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region.value_or("(none)") + " " + c.model);
        // A case without a region writes JSON null, so the default profile's CH is cleared rather
        // than left in place.
        apply({{"deviceInfo", {{"values", {{"RegionCode", c.region ? json(*c.region) : json(nullptr)},
                                           {"ModelNumber", c.model}}}}}});
        EXPECT_EQ(Util::deviceRegionCode(), c.expected);
        EXPECT_EQ(Util::deviceIsSmuggled(), c.smuggled);
    }
}

// The values must still come through when the handset answers only the underscore-prefixed
// selector. With respondsTo empty, both lookups give nullopt, and the region failure is logged
// with a JSON dump of deviceInfo.
TEST_F(UtilDeviceTest, PrivateQueryIsFoundByEitherNameOrGivesNil)
{
    apply({{"deviceInfo", {{"respondsTo", {"_deviceInfoForKey:"}}}}});
    EXPECT_EQ(Util::deviceRegionCode(), "CH");
    EXPECT_EQ(Util::deviceModelNumber(), "MWLT2");
    // The log is cleared before the IMEI is stored, so the failure dump found below is the one
    // produced after the lookups fail.
    clearLog();
    Util::createSettingsStoreIfAbsent();
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view("356789104512345"));
    apply({{"deviceInfo", {{"respondsTo", json::array()}}}});
    EXPECT_EQ(Util::deviceModelNumber(), std::nullopt);
    EXPECT_EQ(Util::deviceRegionCode(), std::nullopt);
    EXPECT_NE(logged().find("获取地区码失败:\n"), std::string::npos);
    // The dump must carry the masked IMEI, keeping the first three and last two digits, and never
    // the full number.
    EXPECT_NE(logged().find("\"systemVersion\": \"16.5\""), std::string::npos);
    // The device information goes to the log with its IMEI masked.
    EXPECT_NE(logged().find("\"imei\": \"356****45\""), std::string::npos) << logged();
    EXPECT_EQ(logged().find("356789104512345"), std::string::npos) << logged();
}

// Hex values come back uppercased with a 0x prefix, bare digit codes pass through, and null gives
// nullopt. getDeviceColor maps known values to a colour word and anything else to "".
TEST_F(UtilDeviceTest, ColoursAndTheirWords)
{
    struct Case {
        json value;
        std::optional<std::string> enclosure;
        const char* word;
    };
    const Case cases[] = {
        {"#3b3b3c", "0x3B3B3C", "黑色"},
        {"#f5f4f7", "0xF5F4F7", "白色"},
        {"2", "2", "白色"},
        {"#e1ccb7", "0xE1CCB7", "金色"},
        {"4", "4", "粉色"},
        {"5", "5", "亮黑色"},
        {"#123456", "0x123456", ""},
        {nullptr, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        apply({{"deviceInfo", {{"values", {{"DeviceEnclosureColor", c.value}}}}}});
        EXPECT_EQ(Util::deviceEnclosureColor(), c.enclosure);
        EXPECT_EQ(Util::getDeviceColor(), c.word);
    }
    // deviceColor still gives 0x1F2020 after DeviceEnclosureColor was set to null, so it does not
    // follow that value.
    EXPECT_EQ(Util::deviceColor(), "0x1F2020");
}

TEST_F(UtilDeviceTest, WifiAddressIsEn0sIPv4Only)
{
    EXPECT_EQ(Util::getWIFIIPAddress(), "192.168.1.23");
    EXPECT_EQ(Util::ssid(), "Veltra-Inspect");
    EXPECT_EQ(Util::getWIFISSIDName(), "Veltra-Inspect");
    struct Case {
        json interfaces;
        const char* expected;
    };
    const Case cases[] = {
        {json::parse(R"([{"name": "en0", "family": "ipv6", "address": "fe80::1"},
                         {"name": "pdp_ip0", "family": "ipv4", "address": "10.0.0.2"}])"), ""},
        {json::parse(R"([{"name": "en1", "family": "ipv4", "address": "10.0.0.3"},
                         {"name": "en0", "family": "ipv4", "address": "10.0.0.4"},
                         {"name": "en0", "family": "ipv4", "address": "10.0.0.5"}])"), "10.0.0.4"},
        {json::parse(R"([{"name": "en0", "family": "ipv4", "address": "127.0.0.2", "loopback": true}])"), ""},
        {json::array(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interfaces.dump());
        apply({{"network", {{"interfaces", c.interfaces}}}});
        EXPECT_EQ(Util::getWIFIIPAddress(), c.expected);
    }
    // With no supported Wi-Fi interfaces the SSID query gives nullopt.
    apply({{"wifi", {{"supportedInterfaces", json::array()}}}});
    EXPECT_EQ(Util::ssid(), std::nullopt);
}

// getImeiInfo keeps the first five and last four characters of the stored value, with six
// asterisks between. A six-character value overlaps, so "123456" gives "12345******3456", and five
// characters or fewer give the bare prefix. Alphanumeric serials are masked the same way.
TEST_F(UtilDeviceTest, MaskedImei)
{
    Util::createSettingsStoreIfAbsent();
    EXPECT_EQ(Util::getImeiInfo(), "IMEI/SN:");
    const std::pair<const char*, const char*> cases[] = {
        {"356789104512345", "IMEI/SN:35678******2345"},
        {"123456", "IMEI/SN:12345******3456"},
        {"12345", "IMEI/SN:"},
        {"", "IMEI/SN:"},
        {"F2LZK3MVN72J", "IMEI/SN:F2LZK******N72J"},
    };
    for (const auto& [imei, expected] : cases) {
        SCOPED_TRACE(imei);
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(imei));
        EXPECT_EQ(Util::getImeiInfo(), expected);
    }
}

// An empty or "(null)" IMEI becomes "unknown", and the channel stays "unknown" until
// zq_version_params holds channelNameEn.
TEST_F(UtilDeviceTest, DeviceInfoReportsAnEmptyImeiAsUnknown)
{
    Util::createSettingsStoreIfAbsent();
    EXPECT_EQ(Util::deviceInfo()["imei"], "unknown");
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view("(null)"));
    EXPECT_EQ(Util::deviceInfo()["imei"], "unknown");
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view("356789104512345"));
    auto info = Util::deviceInfo();
    EXPECT_EQ(info["imei"], "356789104512345");
    EXPECT_EQ(info["systemVersion"], "16.5");
    EXPECT_EQ(info["channel"], "unknown");

    // The channel's English name comes from the stored version information.
    Util::saveForKeyWithObject("zq_version_params", nlohmann::json{{"channelNameEn", "RecycleHub"}});
    EXPECT_EQ(Util::deviceInfo()["channel"], "RecycleHub");
}

// A slot counts when it has a country code, even with a null carrier name. A carrier name
// containing iPhone or iPad disqualifies the slot, and null slots give false. The per-slot details
// are logged under "双卡信息：".
TEST_F(UtilDeviceTest, SimPresence)
{
    const json sim = {{"carrierName", "中国联通"}, {"mobileCountryCode", "460"}, {"mobileNetworkCode", "01"},
                      {"isoCountryCode", "cn"}};
    const json empty = {{"carrierName", nullptr}, {"isoCountryCode", nullptr}};
    struct Case {
        const char* name;
        json cellular;
        bool expected;
    };
    const Case cases[] = {
        {"dual SIM, one slot empty", {{"slots", {{"1", empty}, {"2", sim}}}}, true},
        {"carrier named after the device", {{"slots", {{"1", {{"carrierName", "iPhone"}, {"isoCountryCode", "cn"}}}}}}, false},
        {"carrier name containing iPad", {{"slots", {{"1", {{"carrierName", "My iPad"}, {"isoCountryCode", "cn"}}}}}}, false},
        {"no country code", {{"slots", {{"1", {{"carrierName", "中国移动"}, {"isoCountryCode", nullptr}}}}}}, false},
        {"no carrier name", {{"slots", {{"1", {{"carrierName", nullptr}, {"isoCountryCode", "cn"}}}}}}, true},
        {"no providers at all", {{"slots", nullptr}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Patches merge into the current state, so clearing the slots first keeps an earlier
        // case's slot keys out of this one.
        apply({{"cellular", {{"slots", nullptr}}}}); // start from no slots
        apply({{"cellular", c.cellular}});
        EXPECT_EQ(Util::isSIMInstalled(), c.expected);
    }
    EXPECT_NE(logged().find("双卡信息："), std::string::npos);

    // Before iOS 12 only the single provider counts.
    apply({{"identity", {{"systemVersion", "11.4"}}},
           {"cellular", {{"slots", {{"1", sim}}}, {"subscriberCarrier", nullptr}}}});
    clearLog();
    EXPECT_FALSE(Util::isSIMInstalled());
    EXPECT_NE(logged().find("No sim present Or No cellular coverage or phone is on airplane mode."), std::string::npos);
    apply({{"cellular", {{"subscriberCarrier", sim}}}});
    EXPECT_TRUE(Util::isSIMInstalled());
}

// In the table, kind 0 goes with the faceID type, 1 with touchID, and 2 with no biometry or no
// context. Below 11, a device without biometry still reports faceIdAvailable.
TEST_F(UtilDeviceTest, Biometrics)
{
    struct Case {
        const char* name;
        json biometrics;
        const char* version;
        unsigned kind;
        bool touchId;
        bool faceId;
        bool set;
        const char* log;
    };
    const Case cases[] = {
        {"Face ID enrolled", {{"type", "faceID"}, {"canEvaluateError", nullptr}}, "16.5", 0, false, true, true,
         "getTouchIdStatus canEvaluatePolicy"},
        {"Face ID not enrolled", {{"type", "faceID"}, {"canEvaluateError", -7}}, "16.5", 0, true, true, false,
         "getTouchIdStatus NOT Enrolled LAErrorTouchIDNotEnrolled"},
        {"Face ID without passcode", {{"type", "faceID"}, {"canEvaluateError", -5}}, "16.5", 0, true, true, false,
         "getTouchIdStatus TEST_RESULT_UNSUPPORTED LAErrorPasscodeNotSet"},
        {"Touch ID enrolled", {{"type", "touchID"}, {"canEvaluateError", nullptr}}, "15.0", 1, true, true, true, ""},
        {"no biometrics", {{"type", "none"}, {"canEvaluateError", -6}}, "15.0", 2, false, false, false,
         "getTouchIdStatus TEST_RESULT_UNSUPPORTED LAErrorTouchIDNotAvailable"},
        {"locked out", {{"type", "touchID"}, {"canEvaluateError", -8}}, "15.0", 1, true, true, false, ""},
        {"no context", {{"type", "touchID"}, {"contextAvailable", false}}, "15.0", 2, false, false, false,
         "getTouchIdStatus TEST_RESULT_UNSUPPORTED hardware"},
        {"before iOS 11, can evaluate", {{"type", "touchID"}, {"canEvaluateError", nullptr}}, "10.3", 1, true, true,
         true, ""},
        {"before iOS 11, not available", {{"type", "none"}, {"canEvaluateError", -6}}, "10.3", 2, false, true, false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // contextAvailable defaults to true, so only the "no context" case models a missing
        // context.
        json b = c.biometrics;
        if (!b.contains("contextAvailable"))
            b["contextAvailable"] = true;
        apply({{"biometrics", b}, {"identity", {{"systemVersion", c.version}}}});
        // Clearing after apply means only the probes' own log lines are searched.
        clearLog();
        EXPECT_EQ(Util::supportLocalAuthType(), c.kind);
        EXPECT_EQ(Util::touchIdAvailable(), c.touchId);
        EXPECT_EQ(Util::faceIdAvailable(), c.faceId);
        EXPECT_EQ(Util::isTouchIdSet(), c.set);
        // An empty log string means the case makes no claim about logging.
        if (*c.log) {
            EXPECT_NE(logged().find(c.log), std::string::npos) << logged();
        }
    }
}

// proximityAvailable probes by toggling monitoring and then restores the previous setting, leaving
// off as off and on as on. It logs its result as 1 or 0, and the sparse profile has no sensor.
TEST_F(UtilDeviceTest, ProximityProbePutsTheMonitoringSwitchBack)
{
    auto& phone = Handset::current();
    EXPECT_TRUE(Util::proximityAvailable());
    EXPECT_FALSE(phone.proximityMonitoringEnabled());
    EXPECT_NE(logged().find("proximityAvailable: 1"), std::string::npos);
    phone.setProximityMonitoringEnabled(true);
    EXPECT_TRUE(Util::proximityAvailable());
    EXPECT_TRUE(phone.proximityMonitoringEnabled());

    use("sparse.json");
    clearLog();
    EXPECT_FALSE(Util::proximityAvailable());
    EXPECT_NE(logged().find("proximityAvailable: 0"), std::string::npos);
}

// In the shipped profiles, the iPad counts as a Pro and lacks calls, vibration and step counting.
// The sparse profile lacks every sensor and Wi-Fi but can still call, and no profile reports
// headphones.
TEST_F(UtilDeviceTest, CapabilitiesOfTheShippedProfiles)
{
    struct Case {
        const char* profile;
        bool microphone, camera, frontCamera, gyro, accelerometer, magnetometer, steps, calls, vibrator, wifiOpened,
            phone, pad, padPro;
    };
    const Case cases[] = {
        {"iphone.json", true, true, true, true, true, true, true, true, true, true, true, false, false},
        {"ipad.json", true, true, true, true, true, true, false, false, false, true, false, true, true},
        {"sparse.json", false, false, false, false, false, false, false, true, true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        use(c.profile);
        EXPECT_EQ(Util::microphoneAvailable(), c.microphone);
        EXPECT_EQ(Util::cameraAvailable(), c.camera);
        EXPECT_EQ(Util::frontCameraAvailable(), c.frontCamera);
        EXPECT_EQ(Util::gyroscopeAvailable(), c.gyro);
        EXPECT_EQ(Util::accelerometerAvailable(), c.accelerometer);
        EXPECT_EQ(Util::magnetometerAvailable(), c.magnetometer);
        EXPECT_EQ(Util::stepCountingAvailable(), c.steps);
        EXPECT_EQ(Util::canMakePhoneCalls(), c.calls);
        EXPECT_EQ(Util::vibratorAvailable(), c.vibrator);
        EXPECT_EQ(Util::isWiFiOpened(), c.wifiOpened);
        EXPECT_EQ(Util::isIPhone(), c.phone);
        EXPECT_EQ(Util::isIPad(), c.pad);
        EXPECT_EQ(Util::isIPadPro(), c.padPro);
        EXPECT_FALSE(Util::isHeadphonePlugin());
    }
}

// The patches build on one another: a Headphones output is detected, 6.1 disables step counting,
// and an ipad model disables the vibrator.
TEST_F(UtilDeviceTest, SmallerProbes)
{
    apply({{"audio", {{"outputs", {"Headphones"}}}}});
    EXPECT_TRUE(Util::isHeadphonePlugin());
    apply({{"identity", {{"systemVersion", "6.1"}}}});
    EXPECT_FALSE(Util::stepCountingAvailable());
    apply({{"identity", {{"model", "ipad"}}}});
    EXPECT_FALSE(Util::vibratorAvailable());
    // One awdl0 entry that is up is not enough; a down one does not count.
    apply({{"network", {{"interfaces", json::parse(R"([{"name": "awdl0", "family": "link"},
        {"name": "awdl0", "family": "ipv6", "address": "fe80::1", "up": false}])")}}}});
    EXPECT_FALSE(Util::isWiFiOpened());
    // The 6.1 from the earlier patch survives the later model and network patches.
    EXPECT_EQ(Util::getOsVersion(), "6.1");
}

// The product name comes from the settings store and is nullopt until product_name is saved.
TEST_F(UtilDeviceTest, ProductName)
{
    Util::createSettingsStoreIfAbsent();
    EXPECT_EQ(Util::getProductInfo(), std::nullopt);
    Util::enSaveForKeyWithStringValue("product_name", std::string_view("iPhone 11"));
    EXPECT_EQ(Util::getProductInfo(), "iPhone 11");
}

} // namespace
