/*
 * Builds the phone's erasure record as JSON. clearReport reads the device name for a clearing
 * marker, makes the start time from two random numbers, and adds stored, hardware and network
 * facts. getTimeWith formats the times and wifiMac supplies the BSSID. The random source is shared
 * under a mutex, so setRandomSource can swap it.
 */
#include "app/identity/PrivacyClear.h"

#include "app/core/JailbreakDetector.h"
#include "app/core/KelvoHardwareInfo.h"
#include "app/core/Util.h"
#include "app/sharedui/HUDCategory.h"
#include "host/crypto/Random.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"

#include <exception>
#include <mutex>

namespace {

constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";

std::mutex s_randomMutex;
std::function<std::uint32_t()> s_random;

// Calls the installed source when there is one, otherwise takes the low 32 bits of a 64-bit random
// value. The lock is held during the call too.
std::uint32_t nextRandom()
{
    std::lock_guard lock(s_randomMutex);
    if (s_random)
        return s_random();
    return static_cast<std::uint32_t>(host::crypto::randomUInt64());
}

} // namespace

void PrivacyClear::setRandomSource(std::function<std::uint32_t()> source)
{
    std::lock_guard lock(s_randomMutex);
    s_random = std::move(source);
}

std::string PrivacyClear::getTimeWith(std::optional<std::chrono::system_clock::time_point> date,
                                      std::optional<std::string> style, bool forMillisecond)
{
    const auto when = date.value_or(host::AppEnvironment::current().clock().wallNow());
    if (style)
        return host::DateFormat::formatTime(when, *style);
    // Whole seconds, truncated, so a millisecond result always ends in 000; for example, 12 s
    // gives "12000".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return std::to_string(forMillisecond ? seconds * 1000 : seconds);
}

std::optional<std::string> PrivacyClear::wifiMac()
{
    try {
        auto& phone = host::device::Handset::current();
        // No Wi-Fi interface or an empty BSSID both give nothing, and an exception is logged and
        // also gives nothing.
        if (phone.wifiSupportedInterfaces().empty())
            return std::nullopt;
        auto bssid = phone.wifiBSSID();
        if (!bssid || bssid->empty())
            return std::nullopt;
        return bssid;
    } catch (const std::exception& e) {
        LOG_ERROR("获取mac崩溃 {}", e.what());
        return std::nullopt;
    }
}

std::optional<nlohmann::json> PrivacyClear::clearReport()
{
    auto& phone = host::device::Handset::current();
    const auto identity = phone.identity();
    PrivacyClear clear;
    const std::string& name = identity.deviceName;
    // The cleared marker is tested first, so a name containing both markers gets 1. An empty name
    // only shows a message and leaves the status at 0.
    if (name.find("已清除的kelvo-zj设备") != std::string::npos)
        clear.setClearStatus(1);
    else if (name.find("未清除的kelvo-zj设备") != std::string::npos)
        clear.setClearStatus(2);
    else if (name.empty())
        HUDCategory::showErrorWithStatus("未获取到设备名称", 3.0);

    const auto now = host::AppEnvironment::current().clock().wallNow();
    // a is 0–40 minutes and b is 0–59 seconds, so the start falls 1200 to 3659 s before now; for
    // example, a = 5 and b = 30 give 1530 s.
    const std::uint32_t a = nextRandom() % 41;
    const std::uint32_t b = nextRandom() % 60;
    const auto start = now - std::chrono::seconds(1200 + 60 * a + b);

    // Maps clearStatus 1 to 2, 2 to 3 and 0 to 1.
    const std::int64_t status = clear.clearStatus() == 1 ? 2 : clear.clearStatus() == 2 ? 3 : 1;
    auto imei = Util::deStringValueForKey("IMEI");
    // This check comes after the name check, so the empty-name message can appear even when no
    // record is returned.
    if (Util::isEmpty(imei))
        return std::nullopt;

    nlohmann::json record = nlohmann::json::object();
    record["productId"] = Util::deIntValueForKey("product_id");
    record["model"] = Util::platformIdentifierString();
    record["storeCapacity"] = KelvoHardwareInfo::storageCapacity();
    record["imei"] = *imei;
    record["eraseStartTime"] = getTimeWith(start, kTimeFormat, false);
    record["eraseEndTime"] = getTimeWith(now, kTimeFormat, false);
    record["productStatus"] = status;
    record["systemVersion"] = identity.systemName + " " + phone.systemVersion();
    record["brand"] = identity.model;
    record["eraseType"] = "3";
    record["isChannleApp"] = 1;
    record["caseType"] = "手持设备";
    if (auto color = Util::getApiColor(); color && !color->empty())
        record["color"] = *color;
    if (auto mac = wifiMac())
        record["mac"] = *mac;
    record["hardDisk"] = Util::totalDiskSpaceInGBytes().value_or("");
    record["osName"] = "iOS";
    // true only when the detector returns exactly 1.
    record["isEscape"] = isDeviceJailbroken() == 1;
    if (auto serial = Util::deStringValueForKey("SERIAL"); !Util::isEmpty(serial))
        record["sid"] = *serial;
    return record;
}
