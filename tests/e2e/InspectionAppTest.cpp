// The application program against the server-stub program, over loopback, as a user runs them.
#include "E2ESupport.h"

#include "host/graphics/ImageCodec.h"
#include "tests/support/BarcodeDecode.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <regex>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kChannelMatch = "POST /opt-app-service/channel/match";
const std::string kTraceId = "GET /opt-app-service//app/trace/get-trace-id";
const std::string kVersionInfo = "GET /opt-app-service/inspection-version-info";
const std::string kModelMatch = "POST /opt-app-service/inspection-model-mapping/match-by-rules";
const std::string kAppCodes = "POST /opt-app-service/app-property-name";
const std::string kCreateReport = "POST /opt-app-service/create-report";

class InspectionAppTest : public ::testing::Test {
protected:
    e2e::TempDir dir;
    std::unique_ptr<e2e::Stub> stub;
    std::filesystem::path home;

    void SetUp() override
    {
        if (!std::filesystem::exists(e2e::program("inspection-app")) || !std::filesystem::exists(e2e::program("server-stub")))
            GTEST_SKIP() << "inspection-app and server-stub are not built";
        home = dir.path() / "home";
        stub = std::make_unique<e2e::Stub>(dir.path() / "stub.log");
        ASSERT_TRUE(stub->ok());
    }

    std::vector<std::string> appArgs(const std::string& until, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"--home", home.string(), "--server", stub->url(), "--clock", "fast", "--operator", "auto",
                                      "--until", until, "--timeout", "240", "--ephemeral-station-ports"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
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
};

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
    // Items whose tests this build lacks are named and the run goes on past them.
    EXPECT_NE(output.find("not built yet, left out of the report"), std::string::npos) << output;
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
    auto put = std::find_if(requests.begin(), requests.end(), [](const json& r) {
        return r.value("method", "") == "PUT" && r.value("path", "").find(".jpg") != std::string::npos;
    });
    ASSERT_NE(put, requests.end()) << "no snapshot reached object storage";
    // The snapshot by its public address: the stub's credentials' bucket and folder, the storage's
    // endpoint of app_config.plist, the stored object's name.
    const std::string path = put->value("path", "");
    EXPECT_EQ(body["resources"],
              json::array({{{"description", "finnal_snapshot"},
                            {"resourceType", "1"},
                            {"resourceUrl", "https://veltra-inspection.objects.veltra.example/inspection/2023/" +
                                                path.substr(path.rfind('/') + 1)}}}))
        << body["resources"].dump();

    auto picture = host::ui::imageFromFile(screens / "report.png");
    ASSERT_NE(picture, nullptr);
    auto codes = testsupport::decodeBarcodes(*picture);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front().text, number);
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
    app.kill(SIGTERM);
}
