/*
 * Assembles the JSON report bodies from stored settings, DataManager state and live hardware
 * queries. deviceInfoDictionary is the common core: appTestReport embeds it, and aiReport embeds
 * it and then lays the stored results over the top level. uni_reportParams takes appTestReport,
 * adds RAM to its device information, derives the codes list from that, and adds operator, serial,
 * product and coverage fields. Absent optional values are mostly left out (putIf) and sometimes
 * replaced by empty text. Times come from the app environment's clock, so a substituted clock
 * changes every timestamp.
 */
#include "app/identity/TestReport.h"

#include "app/core/DataManager.h"
#include "app/core/JailbreakDetector.h"
#include "app/core/KelvoFileTool.h"
#include "app/core/Util.h"
#include "app/core/ZQChannelParams.h"
#include "app/core/KelvoHardwareInfo.h"
#include "app/request/VeltraServerConfig.h"
#include "app/request/ZQGetAppcodeApi.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"

#include <cmath>
#include <set>

using nlohmann::json;

namespace {

// Every timestamp in the reports goes through this clock.
double nowSeconds() { return host::AppEnvironment::current().clock().secondsSince1970(); }

// The report time: whole milliseconds since 1970.
std::int64_t reportTime() { return static_cast<std::int64_t>(std::floor(nowSeconds() * 1000.0)); }

// An inspection time as the stored results carry it: milliseconds, rounded, as a floating number.
double inspectionTime() { return std::round(nowSeconds() * 1000.0); }

// Absent values leave the key out entirely; an empty text is still written.
void putIf(json& dict, const char* key, const std::optional<std::string>& value)
{
    if (value)
        dict[key] = *value;
}

// Also leaves out empty text, for fields the server should not receive blank.
void putIfNotEmpty(json& dict, const char* key, const std::optional<std::string>& value)
{
    if (value && !value->empty())
        dict[key] = *value;
}

// The whole bytes of the file system that holds "/var"; -1 when it cannot be queried.
std::int64_t intStorageCapacity()
{
    // Block size times block count of the "/var" file system; a failed query gives -1 instead of
    // leaving the key out.
    auto stats = host::device::Handset::current().statfs("/var");
    if (!stats)
        return -1;
    return static_cast<std::int64_t>(stats->blockSize * stats->blocks);
}

} // namespace

json TestReport::deviceInfoDictionary()
{
    const auto identity = host::device::Handset::current().identity();
    json info = json::object();
    // The platform identifier fills both "Model" and "AppleIdentifier".
    const std::string model = Util::platformIdentifierString();
    info["Model"] = model;
    info["AppleIdentifier"] = model;

    // Two colours the platform reports are what the servers know by other values.
    auto deviceColor = Util::deviceColor();
    auto enclosureColor = Util::deviceEnclosureColor();
    // "BLACK" and "WHITE" replace both colour keys with fixed values. Any other colour passes both
    // platform values through, and each is left out when absent.
    if (deviceColor == "BLACK") {
        info["DeviceEnclosureColor"] = "0x3B3B3C";
        info["DeviceColor"] = "0xFFFFFFFF";
    } else if (deviceColor == "WHITE") {
        info["DeviceEnclosureColor"] = "0xF5F4F7";
        info["DeviceColor"] = "0xFFFFFFFF";
    } else {
        putIf(info, "DeviceEnclosureColor", enclosureColor);
        putIf(info, "DeviceColor", deviceColor);
    }

    auto deviceRegion = Util::deviceRegionCode();
    auto lookupRegion = Util::getApiRegionCode();
    // A non-empty lookup region wins and the switch is logged. Otherwise the device's own region
    // is used, or empty text when that is absent too.
    if (!lookupRegion || lookupRegion->empty()) {
        info["RegionInfo"] = deviceRegion.value_or("");
    } else {
        LOG_INFO("使用3023 reginCode：{}->{}", deviceRegion.value_or("(null)"), *lookupRegion);
        info["RegionInfo"] = *lookupRegion;
    }
    putIfNotEmpty(info, "PurchaseYear", Util::getApiPurcharseDate());
    putIfNotEmpty(info, "CoverageYear", Util::getApiCoverageDate());
    putIf(info, "ModelNumber", Util::deviceModelNumber());
    putIf(info, "ModelNumberH", Util::getFirstCharOfModelNumber());
    // Start-up stores the platform's model name as text.
    putIf(info, "Brand", Util::stringValueForKey("Brand"));
    putIf(info, "iOSSerialNo", Util::deStringValueForKey("iOSSerialNo"));
    putIf(info, "SERIAL", Util::deStringValueForKey("SERIAL"));
    putIf(info, "IMEI", Util::deStringValueForKey("IMEI"));
    // Both Touch ID keys appear only when the sensor is available. "isPasscodeSet" is written only
    // as true, when Touch ID is set, and is left out otherwise.
    if (Util::touchIdAvailable()) {
        bool set = Util::isTouchIdSet();
        info["isTouchIdSet"] = set;
        if (set)
            info["isPasscodeSet"] = true;
    }
    // 0 when the account is closed, 1 otherwise.
    info["AccountStatus"] = DataManager::isIClouldClosed() ? 0 : 1;
    putIf(info, "RepairsEndDate", DataManager::sharedInstance().getAppleCoverage());
    info["canPowerOn"] = true;
    info["OS"] = identity.systemName;
    info["Platform"] = identity.systemName;
    info["OSVersion"] = identity.systemVersion;
    info["AppVersion"] = host::Bundle::main().shortVersion();
    info["bundleIdentifier"] = host::Bundle::main().bundleIdentifier();
    info["HardwareModel"] = KelvoHardwareInfo::hardwareModel();
    info["ModelOfA"] = KelvoHardwareInfo::modelOfA();
    info["CPUModel"] = KelvoHardwareInfo::cpuType();
    info["CpuArch"] = KelvoHardwareInfo::cpuArch();
    info["ScreenResolution"] = KelvoHardwareInfo::displayResolution();
    info["CameraFrontResolution"] = KelvoHardwareInfo::faceTimeResolution();
    info["GPU_Render"] = KelvoHardwareInfo::gpuType();
    info["GPU_Vendor"] = KelvoHardwareInfo::gpuVendor();
    putIf(info, "RAM_G", KelvoHardwareInfo::ramCapacity());
    info["CameraBackResolution"] = KelvoHardwareInfo::backCameraResolution();
    info["Touch3DAvailable"] = KelvoHardwareInfo::touch3DAvailable();
    info["TouchIdStatus"] = KelvoHardwareInfo::touchIDAvailable();
    // Only the detector's value 1 is reported as jailbroken; any other value reads as not
    // jailbroken.
    info["isDeviceJailbroken"] = isDeviceJailbroken() == 1 ? "已越狱" : "未越狱";
    // The gyroscope is sent as 1 or 0; the other sensors are sent as their queries return them.
    info["GyroscopeSensorStatus"] = Util::gyroscopeAvailable() ? 1 : 0;
    info["AccelerationSensorStatus"] = Util::accelerometerAvailable();
    info["ProximitySensorStatus"] = Util::proximityAvailable();
    info["WalkingDetectionSensorStatus"] = Util::stepCountingAvailable();
    info["MagneticSensorStatus"] = Util::magnetometerAvailable();
    info["StorageCapacity_G"] = KelvoHardwareInfo::storageCapacity();
    putIf(info, "SrvStorageCapacity_G", KelvoHardwareInfo::storageCapacityOfSorvin());
    return info;
}

json TestReport::appTestReport()
{
    json report = json::object();
    report["DeviceInfo"] = deviceInfoDictionary();
    report["Storage"] = json{{"IntStorageCapacity", intStorageCapacity()}};
    report["sn"] = Util::deStringValueForKey("SERIAL").value_or("");
    putIf(report, "RepairsEndDate", DataManager::sharedInstance().getAppleCoverage());
    report["ProductId"] = Util::deIntValueForKey("product_id");
    report["ReportGeneratedTime"] = reportTime();
    // 0 when server data was obtained, 1 when the operator chose by hand.
    report["repairIsManualSelected"] = DataManager::hasGotSrvData() ? 0 : 1;
    report["appaddmanualGetImei"] = Util::boolValueForKey("manualGetImei");
    report["UsbChargeSelectedByUser"] = Util::boolValueForKey("UsbChargeSelectedByUser");
    const auto identity = host::device::Handset::current().identity();
    // A non-empty udid is preferred, then the vendor identifier; with neither the key is left out.
    if (identity.udid && !identity.udid->empty())
        report["unionId"] = *identity.udid;
    else if (identity.vendorIdentifier)
        report["unionId"] = *identity.vendorIdentifier;
    report["isConverted"] = Util::deBoolValueForKey("isConverted");
    report["selectFlag"] = Util::deIntValueForKey("selectFlag");
    report["AppId"] = Util::deStringValueForKey("ZQ_AppId").value_or("");
    putIf(report, "AppChannel", DataManager::sharedInstance().getChannelName());
    return report;
}

json TestReport::aiReport()
{
    json report = json::object();
    report["ProductId"] = Util::deIntValueForKey("product_id");
    auto version = host::Bundle::main().shortVersion();
    if (!version.empty())
        report["version"] = version;
    report["ReportGeneratedTime"] = reportTime();
    report["sn"] = Util::deStringValueForKey("SERIAL").value_or("");
    report["DeviceInfo"] = deviceInfoDictionary();
    // Each stored result is copied to the top level after the fixed keys, so a result named like
    // one of them ("sn", "DeviceInfo") replaces it.
    const json results = DataManager::sharedInstance().aiResults();
    if (results.is_object())
        for (const auto& [key, value] : results.items())
            report[key] = value;
    // Queued on the main queue, so it runs after the current main-thread work, including the
    // caller's use of this report.
    host::DispatchQueue::main().async([] { host::device::Handset::current().setProximityMonitoringEnabled(false); });
    return report;
}

json TestReport::codes(const json& deviceInfo)
{
    // Missing or non-array stored results start from an empty list.
    json stored = DataManager::sharedInstance().getAppCodeInfo().value_or(json::array());
    if (!stored.is_array())
        stored = json::array();

    std::set<std::string> excluded;
    // Only string entries of "filterArray" are excluded; others are skipped.
    if (auto filter = Util::arrayForKey("filterArray"))
        for (const auto& key : *filter)
            if (key.is_string())
                excluded.insert(key.get<std::string>());
    auto version = DataManager::sharedInstance().getVersionInfoModel();
    auto params = version ? version->channelParameters() : nullptr;
    // The iCloud code is excluded unless the channel parameters exist and their iCloud switch is
    // on.
    if (!params || !ZQChannelParams::isOn(params->iCloud()))
        excluded.insert("isiCloudLogOut");
    if (DataManager::sharedInstance().getAppcodeResultForKey("WarrantyStatus") == 1)
        excluded.insert("WarrantyStatus");

    json list = json::array();
    // Entries that are not objects or lack a string code are kept, since nothing can match them.
    for (const auto& entry : stored) {
        const auto* code = entry.is_object() && entry.contains("appPricePropertyCode") ? &entry["appPricePropertyCode"] : nullptr;
        if (code && code->is_string() && excluded.count(code->get<std::string>()))
            continue;
        list.push_back(entry);
    }

    // Derived entries are never filtered by the exclusions, and each gets its own inspection time
    // at the moment it is built.
    auto derived = [](const std::string& code, const json& value) {
        return json{{"appPricePropertyCode", code},
                    {"appPricePropertyValue", value},
                    {"inspectionDt", inspectionTime()},
                    {"resources", json::array()},
                    {"type", "1"}};
    };
    auto appCodes = KelvoFileTool::getDataFromFilePath(kNeedTestAppcodeListFile, "");
    if (appCodes && appCodes->is_array()) {
        for (const auto& item : *appCodes) {
            if (!item.is_object() || !item.contains("code") || !item["code"].is_string())
                continue;
            const std::string code = item["code"].get<std::string>();
            // The storage code takes the capacity from the hardware query, not from deviceInfo.
            if (code == "Storage.IntStorageCapacity") {
                list.push_back(derived(code, KelvoHardwareInfo::storageCapacity()));
                continue;
            }
            // "DeviceInfo.Model" and "DeviceInfo_Model" both match the key "Model". A code listed
            // twice in the file yields two entries; a code with no matching key yields none.
            for (const auto& [key, value] : deviceInfo.items())
                if ("DeviceInfo." + key == code || "DeviceInfo_" + key == code)
                    list.push_back(derived(code, value));
        }
    }
    return list;
}

std::string TestReport::defaultEmployeeNo()
{
    const bool production = VeltraServerConfig::sharedInstance().serverState() == VeltraServerState::Production;
    const char* key = production ? kDefaultEmployeeNoProductionKey : kDefaultEmployeeNoTestKey;
    // A stored value under the server state's key wins; otherwise the built-in number for that
    // state is used.
    std::string number = Util::stringValueForKey(key).value_or(production ? kBuiltInEmployeeNoProduction
                                                                          : kBuiltInEmployeeNoTest);
    LOG_WARN("没有员工号，报告使用默认员工号：{}", number);
    return number;
}

double TestReport::warrantyEndDt(const std::string& day)
{
    // Midnight of that day in the phone's zone, the zone its other dates are shown in.
    auto midnight = host::DateFormat::parseTime(day, "yyyy-MM-dd");
    // An unparsable day gives 0 instead of an error.
    if (!midnight)
        return 0;
    // Milliseconds are returned as a double to match the other numeric times in the body.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(midnight->time_since_epoch()).count();
    return static_cast<double>(ms);
}

json TestReport::uni_reportParams()
{
    json body = json::object();
    json app = appTestReport();
    // RAM is added before codes runs, so a "DeviceInfo.RAM" code in the list can match it.
    if (auto ram = KelvoHardwareInfo::ramCapacity())
        app["DeviceInfo"]["RAM"] = *ram;
    // Codes are taken from app before app is moved into the body; reversing these two lines would
    // hand codes an emptied object.
    body["codes"] = codes(app["DeviceInfo"]);
    body["appTestReport"] = std::move(app);
    auto employee = Util::deStringValueForKey("EmployeeNo");
    // A missing or empty stored number falls back to defaultEmployeeNo, which logs the fallback.
    body["employeeNo"] = (employee && !employee->empty()) ? *employee : defaultEmployeeNo();
    // The IMEI is sent as a one-element array only when one is stored; otherwise the key is
    // absent.
    if (auto imei = Util::deStringValueForKey("IMEI"))
        body["imei"] = json::array({*imei});
    body["sn"] = Util::deStringValueForKey("SERIAL").value_or("");
    body["productId"] = Util::deIntValueForKey("product_id");
    putIf(body, "productNo", Util::deStringValueForKey("order_item_trade_no"));
    // The data reset leaves an empty text: no coverage end date, not one in 1970.
    if (auto end = Util::deStringValueForKey("KEY_COVERAGE_DATE"); !Util::isEmpty(end))
        body["warrantyEndDt"] = warrantyEndDt(*end);
    return body;
}
