// The application program against the server-stub program, over loopback, as a user runs them.
#include "E2ESupport.h"

#include "host/graphics/ImageCodec.h"
#include "tests/support/BarcodeDecode.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using e2e::kChannelMatch;
using e2e::kTraceId;
using e2e::kVersionInfo;
using e2e::kModelMatch;
using e2e::kAppCodes;
using e2e::kCreateReport;

class InspectionAppTest : public e2e::StubRunTest {
protected:

    std::vector<std::string> appArgs(const std::string& until, std::vector<std::string> more = {})
    {
        return e2e::appArguments(home, stub->url(), until, std::move(more));
    }

    // Runs the application to the end; its exit status.
    int runApp(const std::string& until, std::string* output = nullptr, std::vector<std::string> more = {})
    {
        e2e::Process app(e2e::program("inspection-app"), appArgs(until, std::move(more)));
        EXPECT_TRUE(app.started());
        int status = app.wait(300s);
        if (output)
            *output = app.output();
        return status;
    }

    std::vector<std::string> chainPaths()
    {
        std::vector<std::string> out;
        for (const auto& path : stub->paths())
            if (path == kChannelMatch || path == kTraceId || path == kVersionInfo || path == kModelMatch || path == kAppCodes)
                out.push_back(path);
        return out;
    }

    void addFault(const json& fault) { ASSERT_EQ(stub->control("POST", "/__stub/faults", fault.dump()), 200); }

    // The requests to one route, from the n-th logged request on (the stub's log file keeps them all).
    std::vector<json> requestsTo(const std::string& methodAndPath, std::size_t from = 0)
    {
        std::vector<json> out;
        auto all = stub->requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].value("method", "") + " " + all[i].value("path", "") == methodAndPath)
                out.push_back(all[i]);
        return out;
    }
};

std::filesystem::path shippedProfile(const std::string& name) { return std::filesystem::path(INSPECTION_PROFILES_DIR) / name; }

// A fault profile names the phone it breaks as its "base".
bool isFaultProfile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    const auto profile = json::parse(in, nullptr, false);
    return profile.is_object() && profile.contains("base");
}

// The text of every log file (".log") under a home, by path.
std::map<std::filesystem::path, std::string> logFilesOf(const std::filesystem::path& home)
{
    std::map<std::filesystem::path, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out[entry.path()] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return out;
}

// A failure, with the line, for every log that holds one of the texts.
void expectNoLogHolds(const std::map<std::filesystem::path, std::string>& logs, const std::vector<std::string>& texts)
{
    for (const auto& [path, text] : logs) {
        for (const auto& secret : texts) {
            EXPECT_FALSE(secret.empty());
            if (secret.empty())
                continue;
            const auto at = text.find(secret);
            if (at == std::string::npos)
                continue;
            const auto lineStart = text.rfind('\n', at);
            const auto start = lineStart == std::string::npos ? 0 : lineStart + 1;
            ADD_FAILURE() << secret << " in " << path << ":\n" << text.substr(start, text.find('\n', at) - start);
        }
    }
}

// The application's log lines ("2026-12-14 15:36:17.108 [INFO] [File.cpp:12 function] ...").
const std::regex kLogLine(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(INFO|WARN|ERROR|DEBUG|VERBOSE)\])");

TEST_F(InspectionAppTest, FreshHomeRunsTheChainInOrderAndSecondLaunchSkipsIt)
{
    std::string output;
    ASSERT_EQ(runApp("home", &output), 0) << output;
    EXPECT_NE(output.find("first launch on this home"), std::string::npos) << output;
    EXPECT_NE(output.find("home screen reached"), std::string::npos) << output;
    EXPECT_EQ(chainPaths(), (std::vector<std::string>{kChannelMatch, kTraceId, kVersionInfo, kModelMatch, kAppCodes}));

    ASSERT_EQ(runApp("home", &output), 0) << output;
    EXPECT_NE(output.find("launch on a used home"), std::string::npos) << output;
    EXPECT_EQ(chainPaths().size(), 5u) << testing::PrintToString(stub->paths());
}

TEST_F(InspectionAppTest, ChainFailuresRouteToTheirScreens)
{
    struct Case {
        const char* name;
        json fault;
        std::string screen;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"trace id refused", {{"method", "GET"}, {"path", "/opt-app-service//app/trace/get-trace-id"}, {"kind", "json"}, {"status", 200}, {"json", {{"code", 500}}}}, "LoadFailedViewController", "22"},
        {"counterfeit", {{"method", "GET"}, {"path", "/opt-app-service/inspection-version-info"}, {"kind", "json"}, {"status", 200}, {"json", {{"code", 100011}, {"reason", "x"}}}}, "NotSupportViewController", "100011"},
        {"model not supported", {{"method", "POST"}, {"path", "/opt-app-service/inspection-model-mapping/match-by-rules"}, {"kind", "json"}, {"status", 200}, {"json", {{"code", 4004}, {"reason", "x"}}}}, "NotSupportViewController", "100009"},
        {"model not configured", {{"method", "POST"}, {"path", "/opt-app-service/inspection-model-mapping/match-by-rules"}, {"kind", "json"}, {"status", 200}, {"json", {{"code", 100001}}}}, "LoadFailedViewController", "100001"},
        {"server error", {{"method", "GET"}, {"path", "/opt-app-service/inspection-version-info"}, {"kind", "status"}, {"status", 502}}, "LoadFailedViewController", "502"},
        {"unreadable item codes", {{"method", "POST"}, {"path", "/opt-app-service/app-property-name"}, {"kind", "garbage"}}, "LoadFailedViewController", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        ASSERT_EQ(stub->control("DELETE", "/__stub/faults"), 200);
        addFault(c.fault);
        std::string output;
        EXPECT_EQ(runApp("home", &output), 5) << output;
        EXPECT_NE(output.find("start-up stopped on " + c.screen + " (code " + c.code), std::string::npos) << output;
    }
}

TEST_F(InspectionAppTest, FreshHomeReachesAReport)
{
    auto screens = dir.path() / "screens";
    std::string output;
    int status = runApp("report", &output, {"--screens", screens.string(), "--timeout", "60"});
    ASSERT_EQ(status, 0) << output;
    // Every item of the stub's list has its test in this build: none is left out.
    EXPECT_EQ(output.find("not built yet"), std::string::npos) << output;
    EXPECT_NE(output.find("WIFI"), std::string::npos) << output;

    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("report: (\\S+)"))) << output;
    const std::string number = match[1];
    EXPECT_NE(output.find("inspection: "), std::string::npos);

    auto requests = stub->requests();
    auto create = std::find_if(requests.begin(), requests.end(),
                               [](const json& r) { return r.value("method", "") + " " + r.value("path", "") == kCreateReport; });
    ASSERT_NE(create, requests.end());
    auto body = json::parse(create->value("body", ""), nullptr, false);
    ASSERT_TRUE(body.is_object()) << create->value("body", "");
    EXPECT_TRUE(body.contains("appTestReport")) << body.dump();
    // The default phone (profiles/iphone.json): 414 x 896 points at 2x, an "iPhone".
    EXPECT_EQ(body["appTestReport"]["DeviceInfo"]["ScreenResolution"], "1792x828");
    EXPECT_EQ(body["appTestReport"]["DeviceInfo"]["Brand"], "iPhone");
    // The camera screens' photos and the results list's snapshot reach object storage; the report
    // names the snapshot by its public address: the stub's credentials' bucket and folder, the
    // storage's endpoint of app_config.plist, the stored object's name.
    std::vector<std::string> stored;
    for (const auto& r : requests)
        if (r.value("method", "") == "PUT" && r.value("path", "").find(".jpg") != std::string::npos)
            stored.push_back("https://veltra-inspection.objects.veltra.example/inspection/2023/" +
                             r.value("path", "").substr(r.value("path", "").rfind('/') + 1));
    ASSERT_GE(stored.size(), 3u) << "the two camera photos and the snapshot reach object storage";
    ASSERT_EQ(body["resources"].size(), 1u) << body["resources"].dump();
    EXPECT_EQ(body["resources"][0]["description"], "finnal_snapshot");
    EXPECT_EQ(body["resources"][0]["resourceType"], "1");
    EXPECT_NE(std::find(stored.begin(), stored.end(), body["resources"][0].value("resourceUrl", "")), stored.end())
        << body["resources"].dump();

    // The camera and biometric screens ran; the gateway heard of both cameras' uploads, and the
    // report carries the front camera's picture with its result.
    for (const char* line : {"FrontCamera        前置摄像头  正常 (1)", "MainCamera         后置摄像头  正常 (1)",
                             "FaceId             面容  正常 (1)"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    std::string callbacks;
    for (const auto& r : requests)
        if (r.value("path", "") == "/opt-app-service/inspection/callback-upload")
            callbacks += r.value("body", "") + "\n";
    EXPECT_NE(callbacks.find("appCode=MainCamera"), std::string::npos) << callbacks;
    EXPECT_NE(callbacks.find("appCode=FrontCamera"), std::string::npos) << callbacks;
    bool frontPicture = false;
    for (const auto& code : body["codes"])
        if (code.value("appPricePropertyCode", "") == "FrontCamera" && code.contains("resources") &&
            code["resources"].is_array() && !code["resources"].empty())
            frontPicture = std::find(stored.begin(), stored.end(),
                                     code["resources"][0].value("resourceUrl", "")) != stored.end();
    EXPECT_TRUE(frontPicture) << body["codes"].dump();

    auto picture = host::ui::imageFromFile(screens / "report.png");
    ASSERT_NE(picture, nullptr);
    auto codes = testsupport::decodeBarcodes(*picture);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front().text, number);
}

struct ShippedCase {
    std::string profile;
    std::string modelIdentifier;
    std::string homeName; // the profile's marketing name, from the stub's model table
    std::string typed;    // what the operator reads off the phone for the identity screen
};

const std::vector<ShippedCase> kShippedCases = {
    {"iphone.json", "iPhone12,1", "iPhone 11", "356789104512345"}, // its IMEI
    {"ipad.json", "iPad8,1", "iPad Pro (11-inch)", "DMPXK1ABKD6L"}, // no IMEI: the serial number screen
    {"sparse.json", "iPhone10,1", "iPhone 8", "C39VT0ABJC67"},      // no IMEI: its serial number
    {"iphone8plus.json", "iPhone10,2", "iPhone 8 Plus", "359172077345670"}, // Home key, Touch ID, force touch
};

void PrintTo(const ShippedCase& c, std::ostream* os) { *os << c.profile; }

// A test's name for a profile file: "iphone-broken-receiver.json" -> "iphone_broken_receiver".
std::string caseName(const std::string& profile)
{
    std::string name = profile.substr(0, profile.rfind(".json"));
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

TEST_F(InspectionAppTest, EveryShippedProfileHasItsCase)
{
    std::set<std::string> shipped, covered;
    for (const auto& entry : std::filesystem::directory_iterator(INSPECTION_PROFILES_DIR))
        if (entry.path().extension() == ".json" && !isFaultProfile(entry.path()))
            shipped.insert(entry.path().filename().string());
    for (const auto& c : kShippedCases)
        covered.insert(c.profile);
    EXPECT_EQ(covered, shipped) << "a shipped phone is missing from kShippedCases (fault profiles have theirs)";
}

// Each shipped phone is run to its report by a test of its own, so that the runs go side by side.
class ShippedProfileTest : public InspectionAppTest, public testing::WithParamInterface<ShippedCase> {};

TEST_P(ShippedProfileTest, ReachesAReport)
{
    const auto& c = GetParam();
    const std::size_t before = stub->requests().size();
    const auto screens = dir.path() / ("screens-" + c.profile);
    std::string output;
    const int status = runApp("report", &output, {"--profile", shippedProfile(c.profile).string(), "--screens", screens.string(), "--timeout", "120"});
    ASSERT_EQ(status, 0) << output;

    // The match asked for this phone's model, and the home screen names it.
    auto match = requestsTo(kModelMatch, before);
    ASSERT_EQ(match.size(), 1u);
    EXPECT_EQ(json::parse(match[0].value("body", "{}"), nullptr, false).value("DeviceInfo_Model", ""), c.modelIdentifier);
    EXPECT_NE(output.find("home screen: " + c.homeName + ","), std::string::npos) << output;
    EXPECT_NE(output.find("operator on ZQIMEIViewController: type: " + c.typed + "\n"), std::string::npos) << output;
    // Every item has its test now; once all are done one tap makes the report.
    EXPECT_EQ(output.find("not built yet"), std::string::npos) << output;
    std::size_t reportTaps = 0;
    for (auto at = output.find("tap: 生成报告"); at != std::string::npos; at = output.find("tap: 生成报告", at + 1))
        ++reportTaps;
    EXPECT_EQ(reportTaps, 1u) << output;

    std::smatch number;
    ASSERT_TRUE(std::regex_search(output, number, std::regex("\nreport: (\\S+)\n"))) << output;
    ASSERT_EQ(requestsTo(kCreateReport, before).size(), 1u);
    auto picture = host::ui::imageFromFile(screens / "report.png");
    ASSERT_NE(picture, nullptr);
    auto codes = testsupport::decodeBarcodes(*picture);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front().text, number[1].str());

    // The terminal has the run's lines; the application's log is in its file.
    EXPECT_FALSE(std::regex_search(output, kLogLine)) << output;
}

INSTANTIATE_TEST_SUITE_P(EveryShippedProfile, ShippedProfileTest, testing::ValuesIn(kShippedCases),
                         [](const testing::TestParamInfo<ShippedCase>& info) { return caseName(info.param.profile); });

// A phone set up in English (United Kingdom): the application starts in English, the operator reads
// the English screens through to the report, and what the run shows is English.
TEST_F(InspectionAppTest, APhoneSetUpInEnglishRunsInEnglishToItsReport)
{
    const auto screens = dir.path() / "screens";
    std::string output;
    ASSERT_EQ(runApp("report", &output,
                     {"--profile", shippedProfile("iphone-english.json").string(), "--screens", screens.string(),
                      "--timeout", "120"}),
              0)
        << output;
    // The home screen's memory line and the items' results, in the application's English words.
    EXPECT_NE(output.find("home screen: iPhone 11, RAM:4G | Storage:128G\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  Normal (1)\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("正常"), std::string::npos) << output;
    // The alerts the operator answered, by their English titles and buttons; their pictures are named by the title.
    EXPECT_NE(output.find("screen: alert Notice\n"), std::string::npos) << output;
    EXPECT_NE(output.find("alert: Go to Settings\n"), std::string::npos) << output;
    bool alertPicture = false;
    for (const auto& entry : std::filesystem::directory_iterator(screens))
        alertPicture = alertPicture || entry.path().filename().string().ends_with("-alert_Notice.png");
    EXPECT_TRUE(alertPicture);
    // The buttons the operator read and tapped: the quality check's start and report buttons, upper-cased
    // as English titles are, and the entry screen's.
    for (const char* tapped : {"tap: START TEST\n", "tap: CREATE REPORT\n", "tap: SUBMIT\n"})
        EXPECT_NE(output.find(tapped), std::string::npos) << tapped << "\n" << output;
    for (const char* chinese : {"tap: 开始检测", "tap: 生成报告", "tap: 提交"})
        EXPECT_EQ(output.find(chinese), std::string::npos) << chinese << "\n" << output;
    // The report screen's picture carries the number.
    std::smatch number;
    ASSERT_TRUE(std::regex_search(output, number, std::regex("\nreport: (\\S+)\n"))) << output;
    auto picture = host::ui::imageFromFile(screens / "report.png");
    ASSERT_NE(picture, nullptr);
    auto codes = testsupport::decodeBarcodes(*picture);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front().text, number[1].str());
}

TEST_F(InspectionAppTest, AHomeKeyAndForceTouchPhoneRunsItsKeyAndTouchItemsToAReport)
{
    // The stub's list for a phone with a Home key, Touch ID and force touch has 3D Touch, and the phone
    // keeps the Home-key and fingerprint items of the catalogue.
    std::string output;
    const int status = runApp("report", &output, {"--profile", shippedProfile("iphone8plus.json").string(), "--timeout", "180"});
    ASSERT_EQ(status, 0) << output;
    for (const char* line : {"TouchScreen", "AutoSidekeys", "PressFeeling", "PSensor", "GSensor", "LightSensorStatus",
                             "3DTouch", "HomeButton", "TouchId"}) {
        std::smatch result;
        ASSERT_TRUE(std::regex_search(output, result, std::regex(std::string("\\] ") + line + " +\\S.*  (正常|异常) \\("))) << line << "\n" << output;
        EXPECT_EQ(result[1].str(), "正常") << line << "\n" << output;
    }
    EXPECT_NE(output.find("press: power + Home"), std::string::npos) << output;
    EXPECT_NE(output.find("stroke 8/8"), std::string::npos) << output;
    // The touch grid's and the side keys' screenshots reached object storage, whose callbacks name the
    // item and the key the picture is for.
    for (const char* key : {"TouchScreen", "PowerButton"}) {
        bool uploaded = false;
        for (const auto& request : stub->requests())
            uploaded |= request.value("path", "").find("create-report") == std::string::npos &&
                        request.value("body", "").find(key) != std::string::npos;
        EXPECT_TRUE(uploaded) << key;
    }
}

TEST_F(InspectionAppTest, TheLogGoesToItsFileAndToTheTerminalOnlyWhenAsked)
{
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "quiet");
        std::filesystem::remove_all(home);
        std::string output;
        ASSERT_EQ(runApp("home", &output, verbose ? std::vector<std::string>{"--verbose"} : std::vector<std::string>{}), 0) << output;
        EXPECT_EQ(std::regex_search(output, kLogLine), verbose) << output;
        std::smatch file;
        ASSERT_TRUE(std::regex_search(output, file, std::regex("log file: ([^\n]+)\n"))) << output;
        std::ifstream in(file[1].str());
        std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The start-up chain's model match is logged with the stub's answer.
        EXPECT_NE(logged.find("productID=10086, productName=iPhone 11"), std::string::npos) << logged.substr(0, 2000);
    }
}

// A channel that shows the report as a barcode: the report screen files the certify evidence under
// the number, and the certify screen opens after it as the settings screen would open it.
TEST_F(InspectionAppTest, BarcodeReportIsFiledForCertifyAndTheCertifyScreenOpens)
{
    std::ifstream in(std::filesystem::path(INSPECTION_PROFILES_DIR) / ".." / "apps" / "server-stub" / "fixtures" / "gateway" /
                     "version_info.json");
    json versionInfo = json::parse(in);
    versionInfo["data"]["channelParameters"]["isQRCode"] = json::array({"0"});
    ASSERT_EQ(stub->control("PUT", "/__stub/fixtures/gateway/version_info", versionInfo.dump()), 200);

    auto screens = dir.path() / "screens";
    std::string output;
    ASSERT_EQ(runApp("certify", &output, {"--screens", screens.string(), "--timeout", "120"}), 0) << output;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("report: (\\S+)"))) << output;
    const std::string number = match[1];
    EXPECT_NE(output.find("screen: ZQCertifyController\n"), std::string::npos) << output;
    EXPECT_NE(output.find("certify screen: "), std::string::npos) << output;

    const auto storage = home / "Documents" / "storage";
    const auto backup = storage / ("ZQCertifyCache-" + number + ".txt");
    ASSERT_TRUE(std::filesystem::exists(backup)) << output;
    std::ifstream backupIn(backup);
    json filed = json::parse(backupIn, nullptr, false);
    EXPECT_TRUE(filed.is_object() && filed.contains("simCache")) << filed.dump();
    // The touch grid's record went through the certify action to the archive's reducer and was filed
    // with the number.
    ASSERT_TRUE(filed.contains("currentTouchModel")) << filed.dump();
    EXPECT_EQ(filed["currentTouchModel"].value("isSuccess", false), true) << filed.dump();
    EXPECT_EQ(filed["currentTouchModel"].value("reportNum", ""), number) << filed.dump();
    bool pictured = false;
    for (const auto& entry : std::filesystem::directory_iterator(screens))
        pictured |= entry.path().filename().string().find("ZQCertifyController") != std::string::npos;
    EXPECT_TRUE(pictured) << "the certify screen's picture";
}

TEST_F(InspectionAppTest, AnOperatorSentToTheSettingsComesBackAndTheRunGoesOn)
{
    // The default phone with its Bluetooth off: its alert sends the operator to the settings, where
    // nothing changes it; back in the application, the same alert is answered the other way.
    std::ifstream in(shippedProfile("iphone.json"));
    json profile = json::parse(in);
    profile["bluetooth"] = {{"states", json::array({{{"after", 0.1}, {"state", 4}}})}};
    const auto path = dir.path() / "iphone-bluetooth-off.json";
    std::ofstream(path) << profile.dump();

    std::string output;
    ASSERT_EQ(runApp("report", &output, {"--profile", path.string()}), 0) << output;
    EXPECT_NE(output.find("alert 请重启蓝牙连接: alert: 确定\n"), std::string::npos) << output;
    EXPECT_NE(output.find(": back from the settings\n"), std::string::npos) << output;
    EXPECT_NE(output.find("alert 请重启蓝牙连接: alert: 取消\n"), std::string::npos) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\] Bluetooth +蓝牙  异常 \(2\))"))) << output;
    EXPECT_NE(output.find("\nreport: "), std::string::npos) << output;
}

TEST_F(InspectionAppTest, TheOperatorFailsTheSideKeyThatDoesNotReactAndNoOther)
{
    // Whichever key is dead, the operator taps the abnormal button of its row only: the report holds
    // that key as failed and the others as passed.
    struct Case {
        const char* key;  // the handset's name of the key
        const char* code; // the server's code of its row
        const char* shown; // the row's name in the stub's list
    } cases[] = {
        {"power", "PowerButton", "电源键"},
        {"mute", "VolumeMute", "静音键"},
        {"volumeUp", "VolumeUp", "音量加键"},
        {"volumeDown", "VolumeDown", "音量减键"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::filesystem::remove_all(home);
        std::ifstream in(shippedProfile("iphone.json"));
        json profile = json::parse(in);
        profile["keys"]["broken"] = {c.key};
        const auto path = dir.path() / "iphone-dead-key.json";
        std::ofstream(path) << profile.dump();
        const std::size_t before = stub->requests().size();
        std::string output;
        ASSERT_EQ(runApp("report", &output, {"--profile", path.string()}), 0) << output;
        EXPECT_NE(output.find(std::string("no reaction from ") + c.shown + "; tap: 异常"), std::string::npos) << output;
        auto create = requestsTo(kCreateReport, before);
        ASSERT_EQ(create.size(), 1u) << output;
        const auto body = json::parse(create[0].value("body", ""), nullptr, false);
        ASSERT_TRUE(body.contains("codes")) << create[0].value("body", "");
        std::map<std::string, int> keys;
        for (const auto& entry : body["codes"])
            keys[entry.value("appPricePropertyCode", "")] = entry.value("appPricePropertyValue", -1);
        for (const char* code : {"PowerButton", "VolumeMute", "VolumeUp", "VolumeDown", "AutoSidekeys"}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(keys[code], std::string(code) == c.code || std::string(code) == "AutoSidekeys" ? 2 : 1) << output;
        }
    }
}

TEST_F(InspectionAppTest, TheAudioTestsPassOnTheDefaultPhoneAndABrokenReceiverFailsOnlyItsTests)
{
    // The operator records, speaks and listens on the recorder item: a broken receiver plays nothing
    // back, and the operator judges it abnormal as the automatic test does.
    struct Case {
        const char* name;
        json speakers;
        const char* micAndSpeaker;
        const char* heardFromReceiver;
    } cases[] = {
        {"the default phone", json::object(), "正常 \\(1\\)", "the voice"},
        {"a broken receiver", {{"Receiver", {{"broken", true}}}}, "异常 \\(2\\)", "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home); // a fresh phone: no stored results of the case before
        std::ifstream in(shippedProfile("iphone.json"));
        json profile = json::parse(in);
        profile["audio"]["speakers"] = c.speakers;
        const auto path = dir.path() / "iphone-audio.json";
        std::ofstream(path) << profile.dump();
        std::string output;
        ASSERT_EQ(runApp("report", &output, {"--profile", path.string()}), 0) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex(std::string(R"(\] MicAndSpeaker +麦克风和喇叭  )") + c.micAndSpeaker)))
            << output;
        EXPECT_TRUE(std::regex_search(output, std::regex(std::string(R"(\] Recorder +录音检测  )") + c.micAndSpeaker)))
            << output;
        EXPECT_NE(output.find("operator on RecorderViewController: tap: 点击录音, speak\n"), std::string::npos) << output;
        EXPECT_NE(output.find("operator on RecorderViewController: heard the voice from the loudspeaker; tap: 切换听筒\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(std::string("operator on RecorderViewController: heard ") + c.heardFromReceiver +
                              " from the receiver; tap: " + (std::string(c.heardFromReceiver) == "nothing" ? "异常" : "正常")),
                  std::string::npos)
            << output;
        // Without the receiver the front and back tests still pass: the noise alone spreads their peaks.
        EXPECT_TRUE(std::regex_search(output, std::regex(R"(\] FrontMic +前置麦克风  正常 \(1\))"))) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex(R"(\] BackMic +后置麦克风  正常 \(1\))"))) << output;
        EXPECT_NE(output.find("\nreport: "), std::string::npos) << output;
    }
}

TEST_F(InspectionAppTest, AnOperatorWhoseActionsChangeNothingStopsTheRun)
{
    // An iPad whose serial number the operator cannot read off it: the entry screen's submit button
    // stays disabled whatever is tapped.
    std::ifstream in(shippedProfile("ipad.json"));
    json profile = json::parse(in);
    profile["identity"]["serialNumber"] = nullptr;
    const auto path = dir.path() / "ipad-without-serial.json";
    std::ofstream(path) << profile.dump();

    // Stopped by the stall rule, not by the time-out (which a loaded machine could reach first only
    // in wall time, so that is not measured here).
    std::string output;
    EXPECT_EQ(runApp("report", &output, {"--profile", path.string()}), 4) << output;
    EXPECT_NE(output.find("the operator is stuck on ZQIMEIViewController: 5 actions in a row changed nothing (last: tap: 提交)"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("time is up"), std::string::npos) << output;
    EXPECT_TRUE(requestsTo(kCreateReport).empty());
}

TEST_F(InspectionAppTest, ADeviceNameWithoutAUsableImeiLeavesTheImeiToTheOperator)
{
    // The station's name for an uncleared phone, with something that is no IMEI after the "/".
    std::ifstream in(shippedProfile("iphone.json"));
    json profile = json::parse(in);
    profile["identity"]["deviceName"] = "未清除的kelvo-zj设备/12345";
    const auto path = dir.path() / "iphone-named-12345.json";
    std::ofstream(path) << profile.dump();
    const std::size_t before = stub->requests().size();
    std::string output;
    ASSERT_EQ(runApp("report", &output, {"--profile", path.string()}), 0) << output;
    EXPECT_NE(output.find("screen: ZQIMEIViewController"), std::string::npos) << output;
    EXPECT_NE(output.find("operator on ZQIMEIViewController: type: 356789104512345"), std::string::npos) << output;
    auto create = requestsTo(kCreateReport, before);
    ASSERT_EQ(create.size(), 1u) << output;
    auto body = json::parse(create[0].value("body", ""), nullptr, false);
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body["imei"], json::array({"356789104512345"})) << body.dump();
}

TEST_F(InspectionAppTest, APhoneWaitingForAnOperatorWhoDoesNothingStopsTheRun)
{
    // The operator leaves the identity screen alone: the phone waits, and its clock runs fast.
    const auto script = dir.path() / "operator.json";
    std::ofstream(script) << R"({"screens": {"ZQIMEIViewController": []}})";
    std::string output;
    EXPECT_EQ(runApp("report", &output, {"--operator", script.string()}), 4) << output;
    EXPECT_NE(output.find("nothing has changed on ZQIMEIViewController for 600 s of the phone's time"), std::string::npos) << output;
    EXPECT_TRUE(requestsTo(kCreateReport).empty());
}

TEST_F(InspectionAppTest, KilledApplicationResumesWithItsStoredResults)
{
    std::vector<std::string> firstLines;
    {
        e2e::Process app(e2e::program("inspection-app"), appArgs("forever"));
        ASSERT_TRUE(app.started());
        const std::regex itemLine(R"(\[\s*\d+/\d+\] (\S+) .*\((\d+)\))");
        auto end = std::chrono::steady_clock::now() + 200s;
        while (std::chrono::steady_clock::now() < end && app.pump()) {
            firstLines.clear();
            std::istringstream lines(app.output());
            for (std::string line; std::getline(lines, line);)
                if (std::regex_search(line, itemLine))
                    firstLines.push_back(line);
            if (firstLines.size() >= 2)
                break;
        }
        ASSERT_GE(firstLines.size(), 2u) << app.output();
        app.kill(SIGKILL);
    }
    e2e::Process again(e2e::program("inspection-app"), appArgs("forever"));
    for (const auto& line : firstLines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(again.waitForOutput(line, 120s)) << again.output();
    }
    EXPECT_NE(again.output().find("launch on a used home"), std::string::npos);
    again.kill(SIGTERM);
}

} // namespace

TEST_F(InspectionAppTest, StationSimDrivesARunningApplication)
{
    // The channel enables the station; the socket server starts from the second launch on.
    std::string output;
    ASSERT_EQ(runApp("home", &output), 0) << output;

    e2e::Process app(e2e::program("inspection-app"), appArgs("forever", {"--operator", "none"}));
    ASSERT_TRUE(app.waitForOutput("screen: ZQHomeController", 120s)) << app.output();
    std::smatch match;
    const std::string started = app.output();
    ASSERT_TRUE(std::regex_search(started, match, std::regex("station socket server: port (\\d+)"))) << started;

    e2e::Process station(e2e::program("station-sim"),
                         {"--port", match[1].str(), "heartbeat", "+", "status", "+", "items"});
    ASSERT_TRUE(station.started());
    EXPECT_EQ(station.wait(60s), 0) << station.output();
    const std::string replies = station.output();
    for (const char* reply : {"<< 10000 sn=1 result=1", "<< 10001 sn=2 result=1", "<< 10002 sn=3 result=1"})
        EXPECT_NE(replies.find(reply), std::string::npos) << reply << "\n" << replies;
    // The items reply lists the phone's items by their ids.
    EXPECT_NE(replies.find("\"itemId\":8192"), std::string::npos) << replies;

    // The permission query: the home screen's set-up asked for all three and the default phone's
    // operator allowed them, so none is missing.
    e2e::Process query(e2e::program("station-sim"), {"--port", match[1].str(), "step", "2"});
    ASSERT_TRUE(query.started());
    EXPECT_EQ(query.wait(60s), 0) << query.output();
    EXPECT_NE(query.output().find("\"count\":0"), std::string::npos) << query.output();
    EXPECT_NE(query.output().find("\"itemId\":2"), std::string::npos) << query.output();
    app.kill(SIGTERM);
}

namespace {

// The create-report body's entry for one item ("codes" list), or null.
json reportCode(const json& body, const std::string& code)
{
    if (body.contains("codes") && body["codes"].is_array())
        for (const auto& entry : body["codes"])
            if (entry.value("appPricePropertyCode", "") == code)
                return entry;
    return nullptr;
}

} // namespace

TEST_F(InspectionAppTest, CellularAndCompassVerdictsReachTheReport)
{
    struct Case {
        const char* name;
        json profileChanges;  // merged into the default phone's profile
        const char* script;   // the operator's script, or null for the automatic operator
        const char* cellular; // the item's line on the terminal
        const char* compass;
        int cellularCode, cellularType, compassCode; // as stored in the report
    } cases[] = {
        // The alert asks for Wi-Fi off; answering that it is done while it is not fails the item.
        {"an operator who says Wi-Fi is off", json::object(), R"({"screens": {"alert 提示": [{"alert": "已设置"}]}})",
         "异常 \\(2\\)", "正常 \\(1\\)", 2, 2, 1},
        // No heading hardware, and a modem whose data never gets through.
        {"no compass and a broken modem",
         {{"sensors", {{"heading", false}}}, {"network", {{"paths", {{"cellular", false}}}}}}, nullptr, "异常 \\(2\\)",
         "异常 \\(2\\)", 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        const std::size_t before = stub->requests().size();
        std::ifstream in(shippedProfile("iphone.json"));
        json profile = json::parse(in);
        profile.merge_patch(c.profileChanges);
        const auto path = dir.path() / "iphone-changed.json";
        std::ofstream(path) << profile.dump();
        std::vector<std::string> more = {"--profile", path.string()};
        if (c.script) {
            const auto script = dir.path() / "operator.json";
            std::ofstream(script) << c.script;
            more.insert(more.end(), {"--operator", script.string()});
        }
        std::string output;
        ASSERT_EQ(runApp("report", &output, more), 0) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex(std::string(R"(\] MOBILE_NETWORK +移动网络  )") + c.cellular))) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex(std::string(R"(\] Compass +指南针  )") + c.compass))) << output;
        auto create = requestsTo(kCreateReport, before);
        ASSERT_EQ(create.size(), 1u) << output;
        auto body = json::parse(create[0].value("body", ""), nullptr, false);
        const json cellular = reportCode(body, "MOBILE_NETWORK"), compass = reportCode(body, "Compass");
        ASSERT_TRUE(cellular.is_object() && compass.is_object()) << body.dump();
        // The summary at the end says who decided.
        EXPECT_NE(output.find(std::string("\n  MOBILE_NETWORK     ") + (c.cellularType == 2 ? "operator" : "test    ") + "  异常 (2)  移动网络\n"),
                  std::string::npos)
            << output;
        EXPECT_TRUE(std::regex_search(output, std::regex(R"(\nrun: [0-9.]+ s wall, [0-9.]+ s CPU\n)"))) << output;
        EXPECT_EQ(cellular["appPricePropertyValue"], c.cellularCode);
        EXPECT_EQ(cellular["type"], c.cellularType);
        EXPECT_EQ(compass["appPricePropertyValue"], c.compassCode);
        // Wi-Fi switched off for the test is on again for the report.
        EXPECT_EQ(output.find("Wi-Fi off in the settings") != std::string::npos,
                  output.find("Wi-Fi on again in the settings") != std::string::npos)
            << output;
    }
}

TEST_F(InspectionAppTest, AFaultyCameraAndAFailedFaceCheckAreStoredAsFailures)
{
    // A blurred rear lens that the operator judges so, and a face the phone does not recognise.
    std::ifstream in(shippedProfile("iphone.json"));
    json profile = json::parse(in);
    profile["cameras"][0]["lensFault"] = "blurred";
    profile["biometrics"]["evaluationError"] = -1;
    const auto path = dir.path() / "iphone-faulty.json";
    std::ofstream(path) << profile.dump();
    const auto script = dir.path() / "camera-operator.json";
    std::ofstream(script) << R"({"screens": {"ZQCameraTestViewController": [{"tap": "模糊或抖动"}]}})";
    const std::size_t before = stub->requests().size();
    std::string output;
    ASSERT_EQ(runApp("report", &output, {"--profile", path.string(), "--operator", script.string()}), 0) << output;
    EXPECT_NE(output.find("operator on ZQCameraTestViewController: tap: 模糊或抖动"), std::string::npos) << output;
    EXPECT_NE(output.find("operator on FrontCameraTestViewController: tap: 拍照正常"), std::string::npos) << output;
    auto create = requestsTo(kCreateReport, before);
    ASSERT_EQ(create.size(), 1u) << output;
    auto body = json::parse(create[0].value("body", ""), nullptr, false);
    const json rear = reportCode(body, "MainCamera"), face = reportCode(body, "FaceId"), front = reportCode(body, "FrontCamera");
    ASSERT_TRUE(rear.is_object() && face.is_object() && front.is_object()) << body.dump();
    EXPECT_EQ(rear["appPricePropertyValue"], 11);
    EXPECT_EQ(rear["type"], 2);
    EXPECT_EQ(face["appPricePropertyValue"], 2);
    EXPECT_EQ(front["appPricePropertyValue"], 1);
}

namespace {

TEST_F(InspectionAppTest, TheOperatorAnswersThePrecheckQuestionnaireAndTheRunReachesAReport)
{
    // The server wants the questionnaire before the item codes and names the product in its refusal.
    ASSERT_EQ(stub->control("PUT", "/__stub/fixtures/gateway/model_match",
                            json{{"code", 100014}, {"resultMessage", "请先完成简易质检"}, {"data", {{"productId", 10086}}}}.dump()),
              200);
    std::string output;
    ASSERT_EQ(runApp("report", &output, {"--timeout", "120"}), 0) << output;
    EXPECT_NE(output.find("screen: ZQPrecheckViewController"), std::string::npos) << output;
    // Each question's answer went to the match with the ones before it; the last one ended it.
    auto matches = requestsTo("POST /opt-app-service/bypass-question/match");
    ASSERT_EQ(matches.size(), 2u) << output;
    EXPECT_EQ(json::parse(matches[1].value("body", "")),
              (json{{"details", {{{"questionId", "1"}, {"option", "是"}}, {{"questionId", "2"}, {"option", "是"}}}}}));
    // The item codes were asked for the named product, with the stored answers.
    auto codes = requestsTo(kAppCodes);
    ASSERT_EQ(codes.size(), 1u);
    const auto body = json::parse(codes[0].value("body", ""));
    EXPECT_EQ(body["productId"], 10086);
    EXPECT_EQ(body["questions"], (json::array({{{"id", "1"}, {"answer", "是"}}, {{"id", "2"}, {"answer", "是"}}})));
    EXPECT_TRUE(std::regex_search(output, std::regex("report: \\S+"))) << output;
}

} // namespace

namespace {

TEST_F(InspectionAppTest, TheOperatorQrCodeIsReadOffTheScreenConfirmedByStaffAndTheRunReachesAReport)
{
    // The channel wants a member of staff to authorise the phone first.
    ASSERT_EQ(stub->control("PUT", "/__stub/fixtures/gateway/authorization", json{{"required", true}}.dump()), 200);
    std::string output;
    ASSERT_EQ(runApp("report", &output, {"--timeout", "120"}), 0) << output;
    EXPECT_NE(output.find("screen: ZQAuthQrcodeViewController"), std::string::npos) << output;
    EXPECT_NE(output.find("staff E1001 scanned the code and confirmed it: authorised"), std::string::npos) << output;
    // Polled until confirmed, then the chain went on from the model match.
    EXPECT_FALSE(requestsTo("GET /opt-app-service//app-authorization/qr-code/check").empty());
    EXPECT_EQ(requestsTo("POST /opt-app-service/app-authorization/qr-code/confirm").size(), 1u);
    EXPECT_TRUE(std::regex_search(output, std::regex("report: \\S+"))) << output;

    // No log file of the run holds the phone's identity or the code that authorised it in clear: the
    // log viewer shows them and the uploader sends them. The default phone's IMEI and serial number,
    // and the code's two texts as the confirmation sent them.
    const auto confirm = requestsTo("POST /opt-app-service/app-authorization/qr-code/confirm");
    ASSERT_FALSE(confirm.empty());
    const auto code = json::parse(confirm.front().value("body", ""), nullptr, false);
    ASSERT_TRUE(code.is_object()) << confirm.front().dump();
    std::vector<std::string> secrets = {"356789104512345", "F2LZK3MVN72J", code.value("data", "")};
    const auto checks = requestsTo("GET /opt-app-service//app-authorization/qr-code/check");
    std::smatch token;
    const std::string query = checks.front().value("query", "");
    ASSERT_TRUE(std::regex_search(query, token, std::regex("token=([^&]+)"))) << query;
    // The token as sent (percent-encoded) and as the reply gave it.
    const std::string sent = token[1];
    std::string decoded;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == '%' && i + 2 < sent.size()) {
            decoded += static_cast<char>(std::stoi(sent.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += sent[i];
        }
    }
    secrets.push_back(sent);
    secrets.push_back(decoded);
    const auto logs = logFilesOf(home);
    EXPECT_FALSE(logs.empty());
    expectNoLogHolds(logs, secrets);
}

// A phone whose device information knows no region code: the report's region lookup (and the SIM
// count's) logs the device information as an error. No log file of the run holds the phone's
// identity in clear.
TEST_F(InspectionAppTest, APhoneWithoutARegionCodeKeepsItsIdentityOutOfTheLog)
{
    // The default phone with "RegionCode" taken out, written beside a copy of its base.
    std::filesystem::copy_file(shippedProfile("iphone.json"), dir.path() / "iphone.json");
    const auto path = dir.path() / "iphone-no-region-code.json";
    std::ofstream(path) << json{{"base", "iphone.json"}, {"deviceInfo", {{"values", {{"RegionCode", nullptr}}}}}}.dump();

    std::string output;
    ASSERT_EQ(runApp("report", &output, {"--profile", path.string()}), 0) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("report: \\S+"))) << output;

    std::ifstream in(shippedProfile("iphone.json"));
    const auto identity = json::parse(in).at("identity");
    const std::vector<std::string> secrets = {identity.at("imei").get<std::string>(),
                                              identity.at("serialNumber").get<std::string>(),
                                              identity.at("udid").get<std::string>()};
    const auto logs = logFilesOf(home);
    ASSERT_FALSE(logs.empty());
    // The lookup did fail and log, with the IMEI's ends only.
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const auto& log) {
        return log.second.find("获取地区码失败") != std::string::npos;
    }));
    expectNoLogHolds(logs, secrets);
}

} // namespace

namespace {

// An item that ends otherwise than on the whole phone (a failure, mostly).
struct Failure {
    std::string key; // the server's code of the item in the report
    int code;
    int type; // 1 the test, 2 the operator
    // The item's line in the terminal's summary and who it says decided, where they differ from the
    // report's code (before a ".") and type: the side keys are one item on the phone.
    std::string summaryItem = {};
    std::string summaryDecider = {};
};

struct FaultCase {
    std::string profile;
    std::string base; // the phone it breaks
    std::vector<Failure> failures;
};

const std::vector<FaultCase> kFaultCases = {
    // The automatic test hears no tone from the receiver; the operator hears nothing played back.
    {"iphone-broken-receiver.json", "iphone.json", {{"MicAndSpeaker", 2, 1}, {"Recorder", 2, 2}}},
    {"iphone-dead-microphones.json", "iphone.json", {{"FrontMic", 2, 1}, {"BackMic", 2, 1}, {"MicAndSpeaker", 2, 1}, {"Recorder", 2, 2}}},
    // The operator sees a soft rear picture and a black front one; the light sensor screen, which
    // watches the front camera, does not notice the hand over the top, and the operator says so.
    {"iphone-broken-cameras.json", "iphone.json", {{"FrontCamera", 2, 2}, {"MainCamera", 11, 2}, {"LightSensorStatus", 2, 2}}},
    {"iphone-no-location.json", "iphone.json", {{"Compass", 2, 1}, {"GPS", 2, 1}}},
    // Bluetooth stays off after the settings: the operator cancels its alert.
    {"iphone-dead-radios.json", "iphone.json", {{"Bluetooth", 2, 2}, {"MOBILE_NETWORK", 2, 1}}},
    // Without a SIM there is no mobile data either.
    {"iphone-no-sim.json", "iphone.json", {{"MOBILE_NETWORK", 2, 1}, {"Telephony.Status", 2, 1}}},
    // The phone's own answer to a failed face check is the operator's verdict.
    {"iphone-face-id-fails.json", "iphone.json", {{"FaceId", 2, 2}}},
    // The strokes leave the cells of the dead patch unfilled.
    {"iphone-touch-dead-zone.json", "iphone.json", {{"TouchScreen", 2, 2}}},
    // The operator taps the abnormal button of the key whose row stayed blank: the key's own code is
    // stored as the screen's finding, the side-key item as the operator's; after a failed key the key
    // feel is passed by the list itself (as the test's), without its screen.
    {"iphone-broken-volume-key.json", "iphone.json", {{"VolumeUp", 2, 1, "AutoSidekeys", "operator"}, {"AutoSidekeys", 2, 2}, {"PressFeeling", 1, 1}}},
    // Power and Home together take no screenshot: nothing happens until the operator says so (and the
    // key feel goes as after a failed side key).
    {"iphone8plus-broken-home-key.json", "iphone8plus.json", {{"HomeButton", 2, 2}, {"PressFeeling", 1, 1}}},
    // A hand over the top of the phone changes nothing.
    {"iphone-stuck-proximity.json", "iphone.json", {{"PSensor", 2, 2}}},
    // The light sensor meters the room under the hand: its screen never notices it.
    {"iphone-stuck-light-sensor.json", "iphone.json", {{"LightSensorStatus", 2, 2}}},
    // The operator sees no light from the torch.
    {"iphone-dead-torch.json", "iphone.json", {{"FlashLightManual", 2, 2}}},
    // The phone does not start charging on the operator's charger.
    {"iphone-broken-charging-port.json", "iphone.json", {{"USBCharge", 2, 2}}},
    // Nothing broken: a phone set up in English, whose operator reads the English screens.
    {"iphone-english.json", "iphone.json", {}},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.profile; }

TEST_F(InspectionAppTest, EveryFaultProfileHasItsCase)
{
    std::set<std::string> shipped, covered;
    for (const auto& entry : std::filesystem::directory_iterator(INSPECTION_PROFILES_DIR))
        if (entry.path().extension() == ".json" && isFaultProfile(entry.path()))
            shipped.insert(entry.path().filename().string());
    for (const auto& c : kFaultCases) {
        covered.insert(c.profile);
        std::ifstream in(shippedProfile(c.profile));
        EXPECT_EQ(json::parse(in, nullptr, false).value("base", ""), c.base) << c.profile;
    }
    EXPECT_EQ(covered, shipped) << "a shipped fault profile is missing from kFaultCases";
}

// Each shipped fault profile run by the automatic operator: its broken parts fail their items, stored
// with the code and the decider their tests give, in the body of the report the stub receives; every
// other item ends as on the phone it breaks, which is run beside it. Each profile is a test of its own,
// so that the runs go side by side.
class FaultProfileTest : public InspectionAppTest, public testing::WithParamInterface<FaultCase> {
protected:
    // A run to its report: the terminal's lines, and each item's (code, type) in the report's body.
    using Results = std::map<std::string, std::pair<int, int>>;
    void run(const std::string& profile, std::string& output, Results& reported)
    {
        std::filesystem::remove_all(home);
        const std::size_t before = stub->requests().size();
        ASSERT_EQ(runApp("report", &output, {"--profile", shippedProfile(profile).string(), "--timeout", "120"}), 0) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex("\nreport: \\S+\n"))) << output;
        EXPECT_EQ(output.find("not built yet"), std::string::npos) << output;
        auto create = requestsTo(kCreateReport, before);
        ASSERT_EQ(create.size(), 1u) << output;
        const auto body = json::parse(create[0].value("body", ""), nullptr, false);
        ASSERT_TRUE(body.contains("codes") && body["codes"].is_array()) << create[0].value("body", "");
        for (const auto& entry : body["codes"])
            reported[entry.value("appPricePropertyCode", "")] = {entry.value("appPricePropertyValue", -1), entry.value("type", -1)};
    }
};

TEST_P(FaultProfileTest, FailsItsItemsAndOnlyThose)
{
    const auto& c = GetParam();
    // The phone it breaks, whole: it fails nothing.
    std::string output;
    Results whole;
    {
        SCOPED_TRACE(c.base);
        run(c.base, output, whole);
        if (HasFatalFailure())
            return;
        EXPECT_GE(whole.size(), 20u) << output;
        for (const auto& [key, result] : whole)
            EXPECT_NE(result.first, 2) << key << "\n" << output;
    }

    Results reported;
    run(c.profile, output, reported);
    if (HasFatalFailure())
        return;
    for (const auto& failure : c.failures) {
        SCOPED_TRACE(failure.key);
        ASSERT_TRUE(reported.contains(failure.key)) << output;
        EXPECT_EQ(reported[failure.key], std::make_pair(failure.code, failure.type)) << output;
        // The summary on the terminal says the same, and who decided.
        std::smatch line;
        const std::string item = failure.summaryItem.empty() ? failure.key.substr(0, failure.key.find('.')) : failure.summaryItem;
        ASSERT_TRUE(std::regex_search(output, line, std::regex("\n  " + item + " +(\\S+) +\\S+ \\((\\d+)\\)"))) << output;
        const std::string decider = !failure.summaryDecider.empty() ? failure.summaryDecider : failure.type == 1 ? "test" : "operator";
        EXPECT_EQ(line[1].str(), decider) << output;
        EXPECT_EQ(line[2].str(), std::to_string(failure.code)) << output;
    }
    // Every other item ends as on the whole phone.
    Results others = reported;
    Results wholeOthers = whole;
    for (const auto& failure : c.failures) {
        others.erase(failure.key);
        wholeOthers.erase(failure.key);
    }
    EXPECT_EQ(others, wholeOthers) << output;
}

INSTANTIATE_TEST_SUITE_P(EveryFaultProfile, FaultProfileTest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return caseName(info.param.profile); });

} // namespace
