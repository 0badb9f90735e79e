// The create-report body as the servers receive it, for every shipped handset profile and a jailbroken
// Touch ID phone: the start-up stores its static facts, the inspection state is what the IMEI screen
// and the runs leave, the create-report request builds its body with the report builder, and the stub
// records what arrived. Every expected value below is read off the profile by hand.
#include "tests/support/StubTest.h"

#include "app/core/DataManager.h"
#include "app/core/KelvoFileTool.h"
#include "app/core/Util.h"
#include "app/identity/ZQCreateReportApi.h"
#include "app/request/VeltraMainRequest.h"
#include "app/request/ZQGetAppcodeApi.h"
#include "app/request/ZQOSSAuthModel.h"
#include "app/request/ZQOSSAuthStore.h"
#include "host/device/Handset.h"
#include "host/device/HandsetProfile.h"
#include "host/ui/HandsetScreenProvider.h"

#include <cmath>
#include <filesystem>

namespace {

using nlohmann::json;

// An iPhone 7 with Touch ID, force touch, a package manager installed and a chip the chip table knows,
// laid over the default profile.
const char* const kJailbrokenIPhone7 = R"({
  "identity": {"modelIdentifier": "iPhone9,1", "marketingName": "iPhone 7", "systemVersion": "15.7",
               "imei": "359160071234567", "serialNumber": "F17SX0ABHG6W", "udid": "7d1c4a0e5b2f4e3c9a8b6d5e4f3a2b1c0d9e8f7a"},
  "deviceInfo": {"values": {"ModelNumber": "MN8G2", "DeviceColor": "black", "DeviceEnclosureColor": "#e1ccb7",
                            "RegionCode": "CH"}},
  "physicalMemory": 2099249152,
  "fileSystems": {"/var": {"blockSize": 4096, "blocks": 7798784, "freeBlocks": 3145728}},
  "sysctl": {"hw.model": "D10AP", "hw.physicalcpu": 4, "hw.cputype": 16777228, "hw.cpusubtype": 1},
  "registry": {"name": "Root", "children": [{"name": "D10AP", "properties": {
      "compatible": {"$text": "D10AP\u0000iPhone9,1\u0000AppleARM\u0000"},
      "regulatory-model-number": {"$text": "A1780\u0000\u0000\u0000"}}}]},
  "gestalt": {"HardwarePlatform": "T8010", "ProductType": "iPhone9,1"},
  "gl": {"renderer": "Apple A10 GPU", "vendor": "Apple Inc.", "apiVersions": [2, 3]},
  "screen": {"points": [375, 667], "scale": 2, "nativePixels": [750, 1334], "forceTouch": true,
             "statusBarHeight": 20, "safeAreaInsets": [20, 0, 0, 0]},
  "biometrics": {"type": "touchID", "contextAvailable": true, "canEvaluateError": null},
  "cameras": [{"position": "back", "formats": [[4032, 3024], [1920, 1080]], "torch": true},
              {"position": "front", "formats": [[2320, 3088], [3088, 2320]], "torch": false}],
  "jailbreak": {"directories": ["/Applications/Cydia.app"]}
})";

// One handset case: its profile, an optional overlay, and the body values that profile must
// produce.
struct Row {
    std::string name;
    std::string profile;     // file in profiles/
    const char* patch;       // laid over it, or nullptr
    json deviceInfo;         // the create-report body's device information, "RAM" included
    std::int64_t intStorage; // "Storage"."IntStorageCapacity"
    std::optional<std::string> unionId;
};

// The code list the servers asked for: one stored result and codes derived from the device information.
const json kAppCodes = json::array({{{"code", "WIFI"}},
                                    {{"code", "DeviceInfo.CPUModel"}},
                                    {{"code", "DeviceInfo_RAM"}},
                                    {{"code", "DeviceInfo.ScreenResolution"}},
                                    {{"code", "DeviceInfo.Brand"}},
                                    {{"code", "Storage.IntStorageCapacity"}},
                                    {{"code", "DeviceInfo.TouchIdStatus"}},
                                    {{"code", "DeviceInfo.Nothing"}}});

std::vector<Row> rows()
{
    // The storage figure is blocks times block size on "/var": the jailbroken phone gives 7798784
    // * 4096 = 31943819264, and "sparse" has no "/var", so it gets -1. Its 2099249152 bytes of
    // memory become "2G". Its 750 x 1334 native pixels become "1334x750". Only the jailbroken row
    // expects isTouchIdSet and isPasscodeSet. "sparse" has no IMEI and no unionId.
    return {
        {"iphone", "iphone.json", nullptr,
         {{"Model", "iPhone12,1"}, {"AppleIdentifier", "iPhone12,1"}, {"DeviceEnclosureColor", "0x3B3B3C"},
          {"DeviceColor", "0x1F2020"}, {"RegionInfo", "CH"}, {"ModelNumber", "MWLT2"}, {"ModelNumberH", "M"},
          {"Brand", "iPhone"}, {"SERIAL", "F2LZK3MVN72J"}, {"IMEI", "356789104512345"}, {"AccountStatus", 1},
          {"canPowerOn", true}, {"OS", "iOS"}, {"Platform", "iOS"}, {"OSVersion", "16.5"}, {"AppVersion", "3.2.0"},
          {"bundleIdentifier", "com.zenko.veltra"}, {"HardwareModel", "N104AP"}, {"ModelOfA", "A2223"},
          {"CPUModel", ""}, {"CpuArch", "ARM64"}, {"ScreenResolution", "1792x828"},
          {"CameraFrontResolution", "3088x2320"}, {"GPU_Render", "A13 GPU"}, {"GPU_Vendor", "Apple Inc."},
          {"RAM_G", "4G"}, {"CameraBackResolution", "4032x3024"}, {"Touch3DAvailable", "NO"},
          {"TouchIdStatus", "NO"}, {"isDeviceJailbroken", "未越狱"}, {"GyroscopeSensorStatus", 1},
          {"AccelerationSensorStatus", true}, {"ProximitySensorStatus", true},
          {"WalkingDetectionSensorStatus", true}, {"MagneticSensorStatus", true}, {"StorageCapacity_G", "128G"},
          {"RAM", "4G"}},
         127775277056, "00008030-001A2D3E0C81802E"},
        {"ipad", "ipad.json", nullptr,
         {{"Model", "iPad8,1"}, {"AppleIdentifier", "iPad8,1"}, {"DeviceEnclosureColor", "0xB9B7BA"},
          {"DeviceColor", "0x272728"}, {"RegionInfo", "CH"}, {"ModelNumber", "MTXQ2"}, {"ModelNumberH", "M"},
          {"Brand", "iPad"}, {"SERIAL", "DMPXK1ABKD6L"}, {"AccountStatus", 1}, {"canPowerOn", true},
          {"OS", "iPadOS"}, {"Platform", "iPadOS"}, {"OSVersion", "16.3"}, {"AppVersion", "3.2.0"},
          {"bundleIdentifier", "com.zenko.veltra"}, {"HardwareModel", "J317AP"}, {"ModelOfA", "A1980"},
          {"CPUModel", ""}, {"CpuArch", "ARM64"}, {"ScreenResolution", "2388x1668"},
          {"CameraFrontResolution", "3088x2320"}, {"GPU_Render", "A12X GPU"}, {"GPU_Vendor", "Apple Inc."},
          {"RAM_G", "4G"}, {"CameraBackResolution", "4032x3024"}, {"Touch3DAvailable", "NO"},
          {"TouchIdStatus", "NO"}, {"isDeviceJailbroken", "未越狱"}, {"GyroscopeSensorStatus", 1},
          {"AccelerationSensorStatus", true}, {"ProximitySensorStatus", false},
          {"WalkingDetectionSensorStatus", false}, {"MagneticSensorStatus", true}, {"StorageCapacity_G", "256G"},
          {"RAM", "4G"}},
         255550554112, "00008027-000C4D2E3A91002E"},
        // Nothing to read: no query, registry, gestalt, GL, cameras or "/var" (no size: no invented 4G);
        // no IMEI, only the serial number the operator reads off the phone.
        {"sparse", "sparse.json", nullptr,
         {{"Model", "iPhone10,1"}, {"AppleIdentifier", "iPhone10,1"}, {"RegionInfo", ""}, {"Brand", "iPhone"},
          {"SERIAL", "C39VT0ABJC67"},
          {"AccountStatus", 1}, {"canPowerOn", true}, {"OS", "iOS"}, {"Platform", "iOS"}, {"OSVersion", "12.0"},
          {"AppVersion", "3.2.0"}, {"bundleIdentifier", "com.zenko.veltra"}, {"HardwareModel", ""},
          {"ModelOfA", ""}, {"CPUModel", ""}, {"CpuArch", ""}, {"ScreenResolution", "1334x750"},
          {"CameraFrontResolution", "0x0"}, {"GPU_Render", ""}, {"GPU_Vendor", ""}, {"RAM_G", "2G"},
          {"CameraBackResolution", "0x0"}, {"Touch3DAvailable", "NO"}, {"TouchIdStatus", "NO"},
          {"isDeviceJailbroken", "未越狱"}, {"GyroscopeSensorStatus", 0}, {"AccelerationSensorStatus", false},
          {"ProximitySensorStatus", false}, {"WalkingDetectionSensorStatus", false},
          {"MagneticSensorStatus", false}, {"StorageCapacity_G", ""}, {"RAM", "2G"}},
         -1, std::nullopt},
        // "black" is the platform's black: the servers know it by the fixed pair, whatever the enclosure.
        {"jailbroken iPhone 7", "iphone.json", kJailbrokenIPhone7,
         {{"Model", "iPhone9,1"}, {"AppleIdentifier", "iPhone9,1"}, {"DeviceEnclosureColor", "0x3B3B3C"},
          {"DeviceColor", "0xFFFFFFFF"}, {"RegionInfo", "CH"}, {"ModelNumber", "MN8G2"}, {"ModelNumberH", "M"},
          {"Brand", "iPhone"}, {"SERIAL", "F17SX0ABHG6W"}, {"IMEI", "359160071234567"}, {"isTouchIdSet", true},
          {"isPasscodeSet", true}, {"AccountStatus", 1}, {"canPowerOn", true}, {"OS", "iOS"}, {"Platform", "iOS"},
          {"OSVersion", "15.7"}, {"AppVersion", "3.2.0"}, {"bundleIdentifier", "com.zenko.veltra"},
          {"HardwareModel", "D10AP"}, {"ModelOfA", "A1780"}, {"CPUModel", "A10"}, {"CpuArch", "ARM64V8"},
          {"ScreenResolution", "1334x750"}, {"CameraFrontResolution", "2320x3088"}, {"GPU_Render", "A10 GPU"},
          {"GPU_Vendor", "Apple Inc."}, {"RAM_G", "2G"}, {"CameraBackResolution", "4032x3024"},
          {"Touch3DAvailable", "YES"}, {"TouchIdStatus", "YES"}, {"isDeviceJailbroken", "已越狱"},
          {"GyroscopeSensorStatus", 1}, {"AccelerationSensorStatus", true}, {"ProximitySensorStatus", true},
          {"WalkingDetectionSensorStatus", true}, {"MagneticSensorStatus", true}, {"StorageCapacity_G", "32G"},
          {"RAM", "2G"}},
         31943819264, "7d1c4a0e5b2f4e3c9a8b6d5e4f3a2b1c0d9e8f7a"},
    };
}

// Runs once per Row. installHandset loads the named profile from the folder of the default
// profile, lays the patch over it when there is one, and installs both the handset and its screen.
class CreateReportBodyTest : public testsupport::StubTest, public ::testing::WithParamInterface<Row> {
protected:
    void installHandset(const Row& row)
    {
        const auto path = host::device::defaultProfilePath().parent_path() / row.profile;
        auto profile = host::device::HandsetProfile::load(path);
        // An ASSERT here only leaves the helper, which is why the test checks HasFatalFailure
        // after calling it.
        ASSERT_TRUE(profile.ok()) << profile.error().reason;
        if (row.patch) {
            auto laid = profile->overlay(std::string_view(row.patch));
            ASSERT_TRUE(laid.ok()) << laid.error().reason;
        }
        host::device::Handset::install(std::move(*profile));
        host::ui::HandsetScreenProvider::install();
    }
    // Milliseconds since 1970 on the environment's clock, the unit the report timestamps use.
    double nowMs() const { return host::AppEnvironment::current().clock().secondsSince1970() * 1000.0; }
};

TEST_P(CreateReportBodyTest, BodyTheServersReceiveMatchesThePhone)
{
    const Row& row = GetParam();
    installHandset(row);
    if (HasFatalFailure())
        return;

    // What the start-up chain stores at its creation ("Brand" among it), what the IMEI screen keeps of
    // the phone's numbers, the model match's product and the servers' code list.
    auto startup = std::make_shared<VeltraMainRequest>();
    const auto identity = host::device::Handset::current().identity();
    // The IMEI and serial are stored only when the profile has them, so "sparse" stores a serial
    // and no IMEI.
    if (identity.imei)
        Util::enSaveForKeyWithStringValue("IMEI", *identity.imei);
    if (identity.serialNumber)
        Util::enSaveForKeyWithStringValue("SERIAL", *identity.serialNumber);
    Util::enSaveForKeyWithIntValue("product_id", 10086);
    // The stored WIFI result, value 1, becomes the first entry in "codes".
    DataManager::sharedInstance().saveAppCodeResult(1, "WIFI", TestResultType::Test);
    ASSERT_TRUE(KelvoFileTool::saveToFile(kNeedTestAppcodeListFile, kAppCodes));
    ZQOSSAuthStore::cacheAuthData(server->fixtures().load("oss/credentials").value()["data"]);

    // The two clock readings bracket the request, so the timestamps in the body can be checked
    // against a range.
    const double before = nowMs();
    auto api = ZQCreateReportApi::initWithResourceUrl("snap_1.jpg");
    ASSERT_TRUE(run(api));
    const double after = nowMs();
    const auto sent = server->requestLog().last();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, "/opt-app-service/create-report");
    json body = json::parse(sent->body);

    // Top level.
    std::vector<std::string> keys;
    // items() on an nlohmann object iterates its keys in sorted order, which is why the expected
    // keys are sorted before the comparison.
    for (const auto& [key, value] : body.items())
        keys.push_back(key);
    std::vector<std::string> expectedKeys = {"appTestReport", "codes", "employeeNo", "productId", "resources", "sn"};
    if (identity.imei)
        expectedKeys.push_back("imei");
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(keys, expectedKeys);
    if (identity.imei) {
        EXPECT_EQ(body["imei"], json::array({*identity.imei}));
    }
    EXPECT_EQ(body["sn"], row.deviceInfo.value("SERIAL", ""));
    EXPECT_EQ(body["productId"], 10086);
    // No operator number stored; the build's server state is production.
    EXPECT_EQ(body["employeeNo"], "1000001");
    EXPECT_EQ(body["resources"],
              json::array({{{"description", "finnal_snapshot"},
                            {"resourceType", "1"},
                            {"resourceUrl", "https://veltra-inspection.objects.veltra.example/inspection/2023/snap_1.jpg"}}}));

    // The device information, key by key, and nothing more.
    const json& info = body["appTestReport"]["DeviceInfo"];
    // Checked in both directions: every expected key is present with the same value and JSON type,
    // and the body carries no key beyond them.
    for (const auto& [key, value] : row.deviceInfo.items()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(info.contains(key));
        EXPECT_EQ(info[key], value);
        EXPECT_STREQ(info[key].type_name(), value.type_name()); // "GyroscopeSensorStatus" 1 is not true
    }
    for (const auto& [key, value] : info.items())
        EXPECT_TRUE(row.deviceInfo.contains(key)) << "unexpected " << key << " = " << value.dump();

    // The application test report around it.
    json app = body["appTestReport"];
    // The generation time must be an integer between the floored before and after readings.
    ASSERT_TRUE(app["ReportGeneratedTime"].is_number_integer());
    const auto reportTime = app["ReportGeneratedTime"].get<std::int64_t>();
    EXPECT_GE(reportTime, static_cast<std::int64_t>(std::floor(before)));
    EXPECT_LE(reportTime, static_cast<std::int64_t>(std::floor(after)));
    // The two parts already checked are removed, so the rest of the report must match exactly.
    app.erase("ReportGeneratedTime");
    app.erase("DeviceInfo");
    json expectedApp = {{"Storage", {{"IntStorageCapacity", row.intStorage}}},
                        {"sn", row.deviceInfo.value("SERIAL", "")},
                        {"ProductId", 10086},
                        {"repairIsManualSelected", 1},
                        {"appaddmanualGetImei", false},
                        {"UsbChargeSelectedByUser", false},
                        {"isConverted", false},
                        {"selectFlag", 0},
                        {"AppId", ""}};
    if (row.unionId)
        expectedApp["unionId"] = *row.unionId;
    EXPECT_EQ(app, expectedApp);

    // The stored result, then one derived entry per code that names a device-information key.
    const json& codes = body["codes"];
    // Seven entries: one stored result plus six derived codes. "DeviceInfo.Nothing" names no
    // device-information key, so it produces no entry.
    ASSERT_EQ(codes.size(), 7u) << codes.dump();
    EXPECT_EQ(codes[0]["appPricePropertyCode"], "WIFI");
    EXPECT_EQ(codes[0]["appPricePropertyValue"], 1);
    EXPECT_EQ(codes[0]["type"], 1);
    // The storage code takes the "StorageCapacity_G" text rather than the byte count, and the RAM
    // code takes "RAM".
    const std::pair<const char*, json> derived[] = {
        {"DeviceInfo.CPUModel", row.deviceInfo["CPUModel"]},
        {"DeviceInfo_RAM", row.deviceInfo["RAM"]},
        {"DeviceInfo.ScreenResolution", row.deviceInfo["ScreenResolution"]},
        {"DeviceInfo.Brand", row.deviceInfo["Brand"]},
        {"Storage.IntStorageCapacity", row.deviceInfo["StorageCapacity_G"]},
        {"DeviceInfo.TouchIdStatus", row.deviceInfo["TouchIdStatus"]},
    };
    for (std::size_t i = 0; i < std::size(derived); ++i) {
        SCOPED_TRACE(derived[i].first);
        json entry = codes[i + 1];
        // The inspection time falls between the rounded before and after readings. It is removed
        // before comparing, because the derived entries carry type "1" as a string while the
        // stored one carries the number 1.
        ASSERT_TRUE(entry["inspectionDt"].is_number());
        EXPECT_GE(entry["inspectionDt"].get<double>(), std::round(before));
        EXPECT_LE(entry["inspectionDt"].get<double>(), std::round(after));
        entry.erase("inspectionDt");
        EXPECT_EQ(entry, (json{{"appPricePropertyCode", derived[i].first},
                               {"appPricePropertyValue", derived[i].second},
                               {"resources", json::array()},
                               {"type", "1"}}));
    }
    // Building the body asked for the proximity sensor; the request switches the monitoring off again.
    EXPECT_FALSE(host::device::Handset::current().proximityMonitoringEnabled());
    (void)startup;
}

// Test names allow only letters, digits and underscores, so every other character is replaced:
// "jailbroken iPhone 7" becomes "jailbroken_iPhone_7".
INSTANTIATE_TEST_SUITE_P(Profiles, CreateReportBodyTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
