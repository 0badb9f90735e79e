#pragma once
// The bodies of the two reports an inspection ends with: the create-report body the operator submits
// and the AI report the station's finish command sends. Both are rebuilt from the stored inspection
// state (encrypted settings, plain defaults, the results list, the coverage lookup) and from the
// phone's live facts on every call; nothing is kept between calls. Main thread only.
#include <nlohmann/json.hpp>

#include <string>

// Plain user-defaults keys of the operator numbers sent when no operator number is stored, one for
// production and one for the test servers; absent keys give the built-in defaults below.
inline constexpr const char* kDefaultEmployeeNoProductionKey = "ZQDefaultEmployeeNoProduction";
inline constexpr const char* kDefaultEmployeeNoTestKey = "ZQDefaultEmployeeNoTest";
inline constexpr const char* kBuiltInEmployeeNoProduction = "1000001";
inline constexpr const char* kBuiltInEmployeeNoTest = "9000001";

class TestReport {
public:
    // The device information ("Model", "RegionInfo", "IMEI", the sensors, ...). Switches proximity
    // monitoring on while it asks whether the phone has the sensor.
    nlohmann::json deviceInfoDictionary();
    // "DeviceInfo", "Storage", "sn", "ProductId", "ReportGeneratedTime", ...
    nlohmann::json appTestReport();
    // The station's report: product, times, version, serial number, device information and every
    // station and automatic result at the top level. Schedules proximity monitoring off again.
    nlohmann::json aiReport();
    // The create-report body: "appTestReport", "codes", "employeeNo", "imei", "sn", "productId",
    // "productNo", "warrantyEndDt".
    nlohmann::json uni_reportParams();

    // The stored results minus the excluded ones, then the entries derived from the app-code list.
    nlohmann::json codes(const nlohmann::json& deviceInfo);
    // The operator number sent when none is stored, for the current server state (logged).
    static std::string defaultEmployeeNo();
    // Milliseconds since 1970 of midnight of a "yyyy-MM-dd" day in the phone's zone; 0 when it does not parse.
    static double warrantyEndDt(const std::string& day);
};
