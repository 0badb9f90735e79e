// Util: device capabilities and hardware facts, read from the handset on every call.
#include "app/core/Util.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/VeltraLogMask.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

using host::device::Handset;

// Binary units: kMiB turns byte counts into whole MiB for the RAM and free-space texts; kGiB is
// signed because totalDiskSpaceInGBytes multiplies it and compares it with a signed size.
constexpr std::uint64_t kMiB = 1048576;
constexpr std::int64_t kGiB = 1073741824;

// Every call asks the platform for the current handset and nothing here holds on to it, so each
// probe is a fresh reading.
Handset& handset() { return Handset::current(); }

// The leading number of a version text ("16.5" -> 16.5), as the platform reads it as a number.
double versionNumber(const std::string& version) { return std::strtod(version.c_str(), nullptr); }

// Truncates the parsed version: "16.5" gives 16, and an unreadable version gives 0, which fails
// every version check below.
int majorVersion() { return static_cast<int>(versionNumber(handset().systemVersion())); }

bool containsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Each byte goes through toupper as an unsigned char, so bytes above 0x7F are never passed as
// negative values.
std::string upperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The emptiness rule of stored texts: nil, "", "(null)" or "<null>".
bool isEmptyText(const std::optional<std::string>& text)
{
    return !text || text->empty() || *text == "(null)" || *text == "<null>";
}

// The private device-information query, found by name as the platform's device object offers it.
std::optional<std::string> deviceInfoForKey(std::string_view key)
{
    auto& phone = handset();
    // Either selector name is enough; when the device object answers to neither, the key reads as
    // absent instead of calling a query that is not there.
    if (!phone.deviceRespondsToSelector("deviceInfoForKey:") && !phone.deviceRespondsToSelector("_deviceInfoForKey:"))
        return std::nullopt;
    auto value = phone.deviceInfoValue(key);
    // No value, or a value of any type other than text, reads as absent.
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> colourValue(std::string_view key)
{
    auto value = deviceInfoForKey(key);
    if (!value)
        return std::nullopt;
    // Upper-cases first and then replaces each "#", so "#f5f4f7" becomes "0xF5F4F7", the form the
    // table in getDeviceColor compares against.
    std::string upper = upperCase(*value);
    std::string out;
    for (char c : upper) {
        if (c == '#')
            out += "0x";
        else
            out += c;
    }
    return out;
}

// The policy evaluated is always device-owner authentication with biometrics.
struct PolicyCheck {
    bool context = false;       // a context could be made
    bool canEvaluate = false;
    // Stays 0 when no context could be made or when the policy can be evaluated; only a failed
    // evaluation sets it.
    int errorCode = 0;
};

PolicyCheck checkPolicy()
{
    auto& phone = handset();
    PolicyCheck check;
    // Without a context the check stops here, with canEvaluate false and errorCode 0, and every
    // caller below reads that as no biometric hardware.
    check.context = phone.canCreateAuthenticationContext();
    if (!check.context)
        return check;
    auto error = phone.canEvaluatePolicyError();
    // An empty error means the policy can be evaluated.
    check.canEvaluate = !error;
    check.errorCode = error.value_or(0);
    return check;
}

// UTF-8 text split into characters, so that masking never cuts one in half.
std::vector<std::string> characters(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. For example 0xE4 >> 4 is 0xE, so three bytes. A stray continuation byte
        // or any other lead counts as one byte.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A character cut short at the end of the text keeps only the bytes that are there, so the
        // index never runs past the end.
        length = std::min(length, text.size() - i);
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string carrierText(const host::device::Carrier& c)
{
    // Missing fields print as "(null)"; the text only feeds the dual-SIM log line.
    auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
    return "CTCarrier (carrierName: " + text(c.carrierName) + ", mobileCountryCode: " + text(c.mobileCountryCode) +
           ", mobileNetworkCode: " + text(c.mobileNetworkCode) + ", isoCountryCode: " + text(c.isoCountryCode) +
           ", allowsVOIP: " + (c.allowsVOIP ? "YES" : "NO") + ")";
}

// A provider counts as a SIM when it has a country code and its name is not that of a device.
bool isSimProvider(const host::device::Carrier& c)
{
    // No country code, or an empty one, means no SIM whatever the name.
    if (!c.isoCountryCode || c.isoCountryCode->empty())
        return false;
    // A provider with a country code but no name counts as a SIM.
    if (!c.carrierName)
        return true;
    // A name containing "iPad" or "iPhone" is rejected even with a country code, so a provider
    // named "iPhone" with code "cn" gives false.
    return !containsText(*c.carrierName, "iPad") && !containsText(*c.carrierName, "iPhone");
}

} // namespace

// ---- Capability probes ----

bool Util::microphoneAvailable() { return handset().audioInputAvailable(); }

// A camera in any position counts.
bool Util::cameraAvailable() { return !handset().cameras().empty(); }

bool Util::frontCameraAvailable()
{
    auto cameras = handset().cameras();
    // True when at least one camera reports the front position; an empty camera list gives false.
    return std::any_of(cameras.begin(), cameras.end(),
                       [](const auto& c) { return c.position == host::device::CameraPosition::Front; });
}

bool Util::gyroscopeAvailable() { return handset().sensorAvailable(host::device::MotionSensor::Gyroscope); }

bool Util::accelerometerAvailable() { return handset().sensorAvailable(host::device::MotionSensor::Accelerometer); }

bool Util::magnetometerAvailable() { return handset().sensorAvailable(host::device::MotionSensor::Magnetometer); }

bool Util::stepCountingAvailable()
{
    // Systems below 7 answer false without asking the handset, and an unreadable version parses as
    // 0, so it answers false too.
    if (versionNumber(handset().systemVersion()) < 7)
        return false;
    return handset().stepCountingAvailable();
}

bool Util::proximityAvailable()
{
    auto& phone = handset();
    // The probe must not leave the sensor switched on: a screen that watches the sensor switches it on
    // itself, and a monitoring left on blanks the screen whenever something comes near.
    bool before = phone.proximityMonitoringEnabled();
    phone.setProximityMonitoringEnabled(true);
    // The test is reading the switch back after the enable request: if the request did not take,
    // this stays false.
    bool available = phone.proximityMonitoringEnabled();
    LOG_INFO("proximityAvailable: {}", available ? 1 : 0);
    phone.setProximityMonitoringEnabled(before);
    return available;
}

bool Util::canMakePhoneCalls() { return handset().canOpenURL("tel://"); }

// Only a model that reads "iPad" in any letter case counts as having no vibrator; every other
// model answers true.
bool Util::vibratorAvailable() { return upperCase(handset().identity().model) != "IPAD"; }

bool Util::isHeadphonePlugin()
{
    auto outputs = handset().audioOutputPorts();
    // Looks for an output port of exactly the type "Headphones"; a port of any other type does not
    // match.
    return std::find(outputs.begin(), outputs.end(), "Headphones") != outputs.end();
}

bool Util::isWiFiOpened()
{
    int awdl = 0;
    for (const auto& i : handset().networkInterfaces())
        if (i.up && i.name == "awdl0")
            ++awdl;
    return awdl > 1;
}

bool Util::isIPhone() { return handset().idiom() == host::device::Idiom::Phone; }

bool Util::isIPad() { return handset().idiom() == host::device::Idiom::Pad; }

// Relies on platformString, so only identifiers listed with "iPad Pro" in their name match, and an
// unlisted identifier never does.
bool Util::isIPadPro() { return isIPad() && containsText(platformString(), "iPad Pro"); }

unsigned Util::supportLocalAuthType()
{
    PolicyCheck check = checkPolicy();
    // From system 11 on, the biometry type decides once a context exists: Face ID gives 0, Touch
    // ID gives 1 and anything else gives 2.
    if (majorVersion() >= 11) {
        if (!check.context)
            return 2;
        switch (handset().biometryType()) {
        case host::device::BiometryType::FaceID: return 0;
        case host::device::BiometryType::TouchID: return 1;
        default: return 2;
        }
    }
    // Below 11 no type is read, so an evaluable policy is taken as Touch ID (1) and anything else
    // as none (2).
    return check.canEvaluate ? 1 : 2;
}

bool Util::touchIdAvailable()
{
    PolicyCheck check = checkPolicy();
    if (!check.context)
        return false;
    if (check.canEvaluate)
        return supportLocalAuthType() != 0;
    // Not enrolled, locked out or without a passcode still has the hardware.
    return check.errorCode != -6;
}

bool Util::faceIdAvailable()
{
    PolicyCheck check = checkPolicy();
    if (!check.context)
        return false;
    // An evaluable policy answers true without looking at the biometry type.
    if (check.canEvaluate)
        return true;
    // From 11 on, only error -6 (logged by isTouchIdSet as not available) rules the hardware out;
    // earlier systems answer true once a context exists.
    if (majorVersion() >= 11)
        return check.errorCode != -6;
    return true;
}

bool Util::isTouchIdSet()
{
    PolicyCheck check = checkPolicy();
    if (!check.context) {
        LOG_INFO("getTouchIdStatus TEST_RESULT_UNSUPPORTED hardware");
        return false;
    }
    if (check.canEvaluate) {
        LOG_INFO("getTouchIdStatus canEvaluatePolicy");
        return true;
    }
    // Only codes -7, -6 and -5 get a log line; every failed evaluation returns false whatever its
    // code.
    switch (check.errorCode) {
    case -7: LOG_INFO("getTouchIdStatus NOT Enrolled LAErrorTouchIDNotEnrolled"); break;
    case -6: LOG_INFO("getTouchIdStatus TEST_RESULT_UNSUPPORTED LAErrorTouchIDNotAvailable"); break;
    case -5: LOG_INFO("getTouchIdStatus TEST_RESULT_UNSUPPORTED LAErrorPasscodeNotSet"); break;
    default: break;
    }
    return false;
}

// ---- Identity and sizes ----

std::string Util::getOsVersion() { return handset().systemVersion(); }

// An unreadable sysctl gives an empty identifier, which platformString reports as "Unknown".
std::string Util::platformIdentifierString() { return handset().sysctlString("hw.machine").value_or(""); }

std::string Util::platformString() { return platformStringForIdentifier(platformIdentifierString()); }

std::string Util::platformStringForIdentifier(std::string_view identifier)
{
    // Other code compares these names as they stand ("plus" in lower case, "iPad mini4"): keep them so.
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"iPhone1,1", "iPhone 2G"},
        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},
        {"iPhone3,2", "iPhone 4"},
        {"iPhone3,3", "iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,1", "iPhone 5"},
        {"iPhone5,2", "iPhone 5"},
        {"iPhone5,3", "iPhone 5c"},
        {"iPhone5,4", "iPhone 5c"},
        {"iPhone6,1", "iPhone 5s"},
        {"iPhone6,2", "iPhone 5s"},
        {"iPhone7,1", "iPhone 6 plus"},
        {"iPhone7,2", "iPhone 6"},
        {"iPhone8,1", "iPhone 6s"},
        {"iPhone8,2", "iPhone 6s plus"},
        {"iPhone8,4", "iPhone SE"},
        {"iPhone9,1", "iPhone 7"},
        {"iPhone9,3", "iPhone 7"},
        {"iPhone9,2", "iPhone 7 plus"},
        {"iPhone9,4", "iPhone 7 plus"},
        {"iPhone10,1", "iPhone 8"},
        {"iPhone10,4", "iPhone 8"},
        {"iPhone10,2", "iPhone 8 plus"},
        {"iPhone10,5", "iPhone 8 plus"},
        {"iPhone10,3", "iPhone X"},
        {"iPhone10,6", "iPhone X"},
        {"iPhone11,2", "iPhone XS"},
        {"iPhone11,4", "iPhone XS Max"},
        {"iPhone11,6", "iPhone XS Max"},
        {"iPhone11,8", "iPhone XR"},
        {"iPhone12,1", "iPhone 11"},
        {"iPhone12,3", "iPhone 11 Pro"},
        {"iPhone12,5", "iPhone 11 Pro Max"},
        {"iPhone13,1", "iPhone 12 mini"},
        {"iPhone13,2", "iPhone 12"},
        {"iPhone12,4", "iPhone 12 Pro Max"},
        {"iPod1,1", "iPod Touch (1 Gen)"},
        {"iPod2,1", "iPod Touch (2 Gen)"},
        {"iPod3,1", "iPod Touch (3 Gen)"},
        {"iPod4,1", "iPod Touch (4 Gen)"},
        {"iPod5,1", "iPod Touch (5 Gen)"},
        {"iPod7,1", "iPod Touch (6 Gen)"},
        {"iPad1,1", "iPad"},
        {"iPad1,2", "iPad 3G"},
        {"iPad2,1", "iPad 2 (WiFi)"},
        {"iPad2,2", "iPad 2"},
        {"iPad2,4", "iPad 2"},
        {"iPad2,3", "iPad 2 (CDMA)"},
        {"iPad2,5", "iPad Mini (WiFi)"},
        {"iPad2,6", "iPad Mini"},
        {"iPad2,7", "iPad Mini (GSM+WCDMA)"},
        {"iPad3,1", "iPad 3 (WiFi)"},
        {"iPad3,2", "iPad 3 (GSM+WCDMA)"},
        {"iPad3,3", "iPad 3"},
        {"iPad3,4", "iPad 4 (WiFi)"},
        {"iPad3,5", "iPad 4"},
        {"iPad3,6", "iPad 4 (GSM+WCDMA)"},
        {"iPad4,1", "iPad Air"},
        {"iPad4,3", "iPad Air"},
        {"iPad4,2", "iPad Air (Cellular)"},
        {"iPad4,4", "iPad Mini 2 (WiFi)"},
        {"iPad4,5", "iPad Mini 2 (Cellular)"},
        {"iPad4,6", "iPad Mini 2"},
        {"iPad4,7", "iPad Mini 3 (WiFi)"},
        {"iPad4,8", "iPad Mini 3 (Cellular)"},
        {"iPad4,9", "iPad Mini 3 (China)"},
        {"iPad5,1", "iPad mini4"},
        {"iPad5,2", "iPad mini4"},
        {"iPad5,3", "iPad Air 2 (WiFi)"},
        {"iPad5,4", "iPad Air 2 (Cellular)"},
        {"iPad6,7", "iPad Pro (12.9 inch)"},
        {"iPad6,8", "iPad Pro (12.9 inch)"},
        {"iPad6,3", "iPad Pro (9.7 inch)"},
        {"iPad6,4", "iPad Pro (9.7 inch)"},
        {"iPad6,11", "iPad 5"},
        {"iPad6,12", "iPad 5 (Cellular)"},
        {"iPad7,1", "iPad Pro 2 (12.9 inch)"},
        {"iPad7,2", "iPad Pro 2 (12.9 inch)"},
        {"iPad7,3", "iPad Pro (10.5 inch)"},
        {"iPad7,4", "iPad Pro (10.5 inch)"},
        {"iPad7,5", "iPad 6"},
        {"iPad7,6", "iPad 6 (Cellular)"},
        {"iPad8,1", "11-inch iPad Pro"},
        {"iPad8,2", "11-inch iPad Pro"},
        {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    };
    // A linear scan in which the first match wins: "iPhone12,1" gives "iPhone 11", and an
    // identifier that is not in the table, such as "iPhone14,2", comes back as it stands.
    for (const auto& [id, name] : kNames)
        if (id == identifier)
            return std::string(name);
    if (identifier.empty())
        return "Unknown";
    return std::string(identifier);
}

std::optional<std::string> Util::deviceModelNumber() { return deviceInfoForKey("ModelNumber"); }

std::optional<std::string> Util::deviceColor() { return colourValue("DeviceColor"); }

std::optional<std::string> Util::deviceEnclosureColor() { return colourValue("DeviceEnclosureColor"); }

std::string Util::getDeviceColor()
{
    struct ColourWord {
        std::vector<std::string_view> values;
        std::string_view word;
    };
    static const ColourWord kWords[] = {
        {{"0x3B3B3C", "0xB4B5B9", "0x99989B", "1"}, "黑色"},
        {{"0xF5F4F7"}, "白色"},
        {{"0x46ABE0"}, "蓝色"},
        {{"0xA1E877"}, "绿色"},
        {{"0xFAF189"}, "黄色"},
        {{"0xFE767A"}, "粉色"},
        {{"0xD7D9D8", "2"}, "白色"},
        {{"0xD4C5B3", "0xE1CCB5", "0xE1CCB7", "3"}, "金色"},
        {{"0xE4C1B9", "4"}, "粉色"},
        {{"5"}, "亮黑色"},
    };
    // The enclosure colour is already upper-cased with "#" replaced, so a device reporting
    // "#f5f4f7" matches "0xF5F4F7" and gives 白色; no colour or no match gives an empty text.
    auto colour = deviceEnclosureColor();
    if (!colour)
        return {};
    // Rows are tried in order, and the first listed value equal to the colour wins.
    for (const auto& [values, word] : kWords)
        for (auto v : values)
            if (v == *colour)
                return std::string(word);
    return {};
}

std::optional<std::string> Util::deviceRegionCode()
{
    auto region = deviceInfoForKey("RegionCode");
    if (!region) {
        // The dictionary holds the IMEI: only its ends go to the log.
        LOG_ERROR("获取地区码失败:\n{}",
                  VeltraLogMask::maskJson(deviceInfo()).dump(4, ' ', false, nlohmann::json::error_handler_t::replace));
        // Without a region code the answer is nil, which deviceIsSmuggled treats as smuggled.
        return std::nullopt;
    }
    // A missing model number compares as "" and so matches neither prefix below.
    auto model = deviceModelNumber().value_or("");
    // Region "CH" with a model number starting "N" becomes "N_CH"; for example region "CH" and
    // model "N123" give "N_CH".
    if (*region == "CH" && model.starts_with("N"))
        return std::string("N_CH");
    // Any model number starting "3" gives "3_EXHIBITION" whatever the region; otherwise the region
    // comes back unchanged.
    if (model.starts_with("3"))
        return std::string("3_EXHIBITION");
    return region;
}

bool Util::deviceIsSmuggled()
{
    auto region = deviceRegionCode();
    // Having no region at all counts as smuggled.
    if (!region)
        return true;
    // Only these five codes count as home regions; any other code, such as "LL", gives true.
    for (std::string_view home : {"CH", "N_CH", "3_EXHIBITION", "HK", "ZP"})
        if (*region == home)
            return false;
    return true;
}

std::string Util::freeDiskSpaceInGBytes()
{
    auto fs = handset().statfs("/var");
    // Whole MiB, truncated: 5,000,000,000 free bytes give "4768 MB", and an unanswered query gives
    // "0 MB".
    std::int64_t megabytes = fs ? static_cast<std::int64_t>(fs->freeBytes() / kMiB) : 0;
    return std::to_string(megabytes) + " MB";
}

std::optional<std::string> Util::totalDiskSpaceInGBytes()
{
    auto fs = handset().statfs("/var");
    // Without an answer there is no size to round: calling it the smallest sales size would put a
    // wrong capacity on the screen and into the report.
    if (!fs)
        return std::nullopt;
    // Kept signed, as the sizes are compared; a size beyond the signed range still counts as huge.
    std::uint64_t bytes = fs->totalBytes();
    std::int64_t size = bytes > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
    // The smallest sales size whose GiB count reaches the size wins. For example, 120,000,000,000
    // bytes are more than 64 GiB (68,719,476,736) but not more than 128 GiB, so the result is
    // "128G".
    for (std::int64_t gb : {8, 16, 32, 64, 128, 256, 512, 1024})
        if (size <= gb * kGiB)
            return std::to_string(gb) + "G";
    // Above 1024 GiB the size is given in whole GiB, truncated.
    return std::to_string(size / kGiB) + "G";
}

std::optional<std::string> Util::formatRamSizeInG(std::uint64_t bytes)
{
    // Whole MiB, truncated, and each band reaches up to and including its bound.
    std::uint64_t m = bytes / kMiB;
    if (m <= 256)
        return std::string("256M");
    if (m <= 512)
        return std::string("512M");
    // Bands from 1 to 6 GiB: 3,000,000,000 bytes are 2861 MiB, which is above 2048 and at most
    // 3072, so the result is "3G".
    for (std::uint64_t g = 1; g <= 6; ++g)
        if (m <= g * 1024)
            return std::to_string(g) + "G";
    // Phones and tablets went on to 8, 12 and 16 GB; the sizes they report fall short of the
    // nominal amount, so each band reaches up to its nominal size as the smaller ones do.
    for (std::uint64_t g : {8, 12, 16})
        if (m <= g * 1024)
            return std::to_string(g) + "G";
    // Above 16384 MiB there is no band, so the size is nil and getMemoryInfo shows "(null)".
    return std::nullopt;
}

std::string Util::formatRomSizeInG(std::uint64_t bytes)
{
    // Doubles from 4 until n x 1.1 GiB reaches the byte count. For example, 60,000,000,000 bytes
    // pass 4, 8, 16 and 32 (32 gives about 37.8e9) and stop at 64 (about 75.6e9), giving "64G". A
    // byte count of zero gives "4G".
    std::uint64_t n = 4;
    // n x 1.1 GiB in whole bytes; stops before the product could overflow.
    while (n <= (UINT64_MAX / 11811160064ULL) && n * 11811160064ULL / 10 < bytes)
        n *= 2;
    return std::to_string(n) + "G";
}

std::optional<std::string> Util::getWIFISSIDName() { return ssid(); }

std::optional<std::string> Util::ssid()
{
    auto& phone = handset();
    // No supported interface at all: there is no current network to name.
    if (phone.wifiSupportedInterfaces().empty())
        return std::nullopt;
    // Otherwise the handset's SSID is returned as it comes, nil included.
    return phone.wifiSSID();
}

std::string Util::getWIFIIPAddress()
{
    // Takes the first IPv4, non-loopback entry named en0; no other interface is looked at.
    for (const auto& i : handset().networkInterfaces())
        if (i.name == "en0" && i.family == host::device::AddressFamily::IPv4 && !i.loopback)
            return i.address;
    return {};
}

bool Util::isSIMInstalled()
{
    auto& phone = handset();
    // From system 12 on, every subscriber slot is checked; below 12 only the single carrier is
    // read.
    if (majorVersion() >= 12) {
        auto providers = phone.serviceSubscriberCarriers();
        nlohmann::json described = nullptr;
        if (providers) {
            described = nlohmann::json::object();
            for (const auto& [slot, carrier] : *providers)
                described[slot] = carrierText(carrier);
        }
        // The log shows each slot's carrier description, or "(null)" when the handset gives no
        // provider map.
        LOG_INFO("双卡信息：{}", providers ? described.dump(4) : std::string("(null)"));
        if (!providers)
            return false;
        // One slot that passes isSimProvider is enough; an empty map gives false.
        return std::any_of(providers->begin(), providers->end(), [](const auto& p) { return isSimProvider(p.second); });
    }
    auto carrier = phone.subscriberCarrier();
    // Below 12, the one carrier must exist and pass the same provider test.
    if (carrier && isSimProvider(*carrier))
        return true;
    LOG_INFO("No sim present Or No cellular coverage or phone is on airplane mode.");
    return false;
}

std::optional<std::string> Util::getProductInfo() { return deStringValueForKey("product_name"); }

std::string Util::getImeiInfo()
{
    auto imei = deStringValueForKey("IMEI");
    // No stored IMEI, or one shorter than 6 characters, gives the bare prefix.
    if (!imei)
        return "IMEI/SN:";
    // Counts UTF-8 characters, not bytes, so a masked part never splits a character.
    auto chars = characters(*imei);
    if (chars.size() < 6)
        return "IMEI/SN:";
    std::string head;
    for (std::size_t i = 0; i < 5; ++i)
        head += chars[i];
    std::string tail;
    for (std::size_t i = chars.size() - 4; i < chars.size(); ++i)
        tail += chars[i];
    // Keeps the first 5 and the last 4 characters around six stars, so "123456789012345" becomes
    // "IMEI/SN:12345******2345".
    return "IMEI/SN:" + head + "******" + tail;
}

std::string Util::getMemoryInfo()
{
    auto show = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
    // The labels go through localizedText; a RAM size above the bands or an unreadable "/var"
    // shows as "(null)".
    return localizedText("内存") + ":" + show(formatRamSizeInG(handset().physicalMemory())) + " | " +
           localizedText("容量") + ":" + show(totalDiskSpaceInGBytes());
}

nlohmann::json Util::deviceInfo()
{
    auto imei = deStringValueForKey("IMEI");
    nlohmann::json info = nlohmann::json::object();
    info["systemVersion"] = handset().systemVersion();
    auto channel = DataManager::sharedInstance().getChannelName();
    // The channel and the IMEI use the stored-text emptiness rule, so a value that is missing, "",
    // "(null)" or "<null>" becomes "unknown".
    info["channel"] = isEmptyText(channel) ? std::string("unknown") : *channel;
    info["imei"] = isEmptyText(imei) ? std::string("unknown") : *imei;
    return info;
}
