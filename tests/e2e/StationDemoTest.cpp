// The station-driven inspection as a newcomer runs it: scripts/station-demo (what `scripts/demo
// --station` runs once it has built the programs) on a fresh home, the operator getting the phone into
// the station flow through its screens, station-sim driving it to the report number.
#include "E2ESupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::filesystem::path sourceDir() { return std::filesystem::path(INSPECTION_PROFILES_DIR).parent_path(); }

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The processes whose command line names the path (the demo's programs all name its home).
std::vector<std::string> processesNaming(const std::string& path)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), {});
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(path) != std::string::npos)
            out.push_back(name + ": " + line);
    }
    return out;
}

class StationDemoTest : public ::testing::Test {
protected:
    std::unique_ptr<e2e::Process> demo;
    std::filesystem::path work;

    void SetUp() override
    {
        for (const char* name : {"inspection-app", "station-sim", "server-stub"})
            if (!std::filesystem::exists(e2e::program(name)))
                GTEST_SKIP() << name << " is not built";
    }

    void TearDown() override
    {
        if (demo)
            demo->kill(SIGTERM);
        if (!work.empty() && work.string().starts_with("/tmp/inspection-station.")) {
            std::error_code ignored;
            std::filesystem::remove_all(work, ignored);
        }
    }

    // The demo on the programs of this build; environment: more "NAME=value" entries.
    void start(std::vector<std::string> environment = {})
    {
        environment.push_back("BUILD_DIR=" + e2e::buildDir().string());
        demo = std::make_unique<e2e::Process>(sourceDir() / "scripts" / "station-demo", std::vector<std::string>{},
                                              environment);
        ASSERT_TRUE(demo->waitForOutput("station demo: a fresh phone in ", 20s)) << demo->output();
        ASSERT_TRUE(demo->waitForOutput("\n", 5s));
        std::smatch match;
        const std::string shown = demo->output();
        ASSERT_TRUE(std::regex_search(shown, match, std::regex("a fresh phone in (\\S+)/home\n"))) << shown;
        work = match[1].str();
    }

    // Its end: the exit status, and no process of it left behind.
    int end(std::chrono::seconds limit)
    {
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (demo->pump() && std::chrono::steady_clock::now() < deadline) {
        }
        if (demo->pump(0ms))
            demo->kill(SIGTERM); // time is up: the demo's own clean-up ends what it started
        status = demo->wait(30s);
        EXPECT_TRUE(processesNaming(work.string()).empty()) << testing::PrintToString(processesNaming(work.string()));
        return status;
    }
};

TEST_F(StationDemoTest, OneCommandTakesAFreshPhoneThroughTheStationFlowToTheReportNumberTheStationReads)
{
    start();
    ASSERT_EQ(end(300s), 0) << demo->output();
    const std::string out = demo->output();

    // The operator got the phone there through its screens: the tile, both damage questions, a badge.
    for (const char* line : {"phone   |   operator on ZQHomeController: tap: Tarvo质检\n",
                             "phone   | screen: alert 后壳碎裂程度\n",
                             "phone   |   operator on alert 后壳碎裂程度: tap: 后壳完好 / 轻微碎裂（可进Tarvo）\n",
                             "phone   |   operator on alert 屏幕碎裂程度: tap: 屏幕完好 / 无割手感的碎裂\n",
                             "phone   |   operator on ScanCodeViewController: shows the badge E1001 (Code 128) to the camera\n",
                             "phone   | screen: ZQQualityCheckController\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    // The station's line per item, and the phone's line per item as it stores each result.
    std::smatch listed;
    ASSERT_TRUE(std::regex_search(out, listed, std::regex("station \\| items: (\\d+)\n"))) << out;
    const auto items = std::stoul(listed[1]);
    EXPECT_GE(items, 10u);
    EXPECT_EQ(count(out, "station | ["), items) << out;
    EXPECT_EQ(count(out, "phone   | ["), items) << out;
    EXPECT_EQ(out.find("not in the phone's run"), std::string::npos) << out;
    // Only the items that never tell a station they wait for it go unanswered, after their short wait.
    std::istringstream lines(out);
    const std::set<std::string> silent = {"AutoSidekeys", "PressFeeling", "WarrantyStatus", "isiCloudLogOut"};
    for (std::string line; std::getline(lines, line);) {
        std::smatch item;
        if (line.find("no answer from the phone") != std::string::npos && std::regex_search(line, item, std::regex(R"(\] (\S+): )"))) {
            EXPECT_TRUE(silent.contains(item[1].str())) << line;
        }
    }
    EXPECT_NE(out.find("station | display check: 5 of 5 colours shown\n"), std::string::npos) << out;
    EXPECT_NE(out.find("station | finish: the phone filed the station's report\n"), std::string::npos) << out;

    // The number the station read is the one the phone shows, and the demo says so.
    std::smatch read, shown;
    ASSERT_TRUE(std::regex_search(out, read, std::regex("station \\| report: (\\S+) \\("))) << out;
    ASSERT_TRUE(std::regex_search(out, shown, std::regex("phone   \\| report: (\\S+)\n"))) << out;
    EXPECT_EQ(read[1].str(), shown[1].str());
    EXPECT_NE(out.find("station demo: the station read the report number " + read[1].str() + " off the phone's screen\n"),
              std::string::npos)
        << out;
    // The phone's summary names the station as the decider of what it judged.
    EXPECT_NE(out.find("phone   |   Compass            station   正常 (1)  指南针\n"), std::string::npos) << out;
}

// A step that cannot happen ends the demo with a message that says which, and leaves nothing running.
TEST_F(StationDemoTest, AStepThatCannotHappenIsNamedAndEndsTheDemo)
{
    struct Case {
        const char* name;
        const char* fixture; // the stub's fixture changed for the case
        std::function<void(json&)> change;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the channel has no station tile", "gateway/version_info",
         [](json& info) { info["data"]["channelParameters"]["hasTarvoEntry"] = {"0"}; },
         {"the operator is stuck on ZQHomeController: cannot do step 2 of the script for ZQHomeController, "
          "{\"tap\":\"Tarvo质检\"}: the screen shows no such text; the run stops here\n",
          "station demo: the phone did not reach the station flow: inspection-app ended with status 4"}},
        {"the badge is not a member of staff's", "gateway/staff",
         [](json& staff) { staff["staff"][0]["active"] = false; },
         {"phone   |   operator on ScanCodeViewController: the scanner refused the badge E1001 (code:",
          "and the operator has no other badge to show; the run stops here\n",
          "station demo: the phone did not reach the station flow: inspection-app ended with status 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        e2e::Stub stub(dir.path() / "stub.log");
        ASSERT_TRUE(stub.ok());
        std::ifstream in(sourceDir() / "apps" / "server-stub" / "fixtures" / (std::string(c.fixture) + ".json"));
        json fixture = json::parse(in);
        c.change(fixture);
        ASSERT_EQ(stub.control("PUT", "/__stub/fixtures/" + std::string(c.fixture), fixture.dump()), 200);
        start({"INSPECTION_SERVER_URL=" + stub.url()});
        EXPECT_EQ(end(180s), 1) << demo->output();
        for (const auto& line : c.expected)
            EXPECT_NE(demo->output().find(line), std::string::npos) << line << "\n" << demo->output();
        EXPECT_EQ(demo->output().find("station | "), std::string::npos) << "no station without the station flow";
        TearDown();
        demo.reset();
        work.clear();
    }
}

TEST_F(StationDemoTest, AStationRunThatFailsEndsTheDemoWithAMessage)
{
    start();
    ASSERT_TRUE(demo->waitForOutput("station | [ 3/", 180s)) << demo->output();
    // The phone goes away under the station.
    for (const auto& process : processesNaming((work / "home").string()))
        if (process.find("inspection-app") != std::string::npos)
            ::kill(std::stoi(process.substr(0, process.find(':'))), SIGKILL);
    EXPECT_EQ(end(60s), 1) << demo->output();
    EXPECT_NE(demo->output().find("station demo: the station's run failed: station-sim ended with status 1"), std::string::npos)
        << demo->output();
}

TEST_F(StationDemoTest, CtrlCWhileTheStationRunsEndsEveryProcessOfTheDemo)
{
    start();
    ASSERT_TRUE(demo->waitForOutput("station | items: ", 180s)) << demo->output();
    demo->pump();
    // The terminal's Ctrl-C reaches the script (its programs run in the background, where a shell
    // without job control has them ignore it).
    ::kill(demo->pid(), SIGINT);
    EXPECT_EQ(end(60s), 130) << demo->output();
    EXPECT_NE(demo->output().find("station demo: interrupted"), std::string::npos) << demo->output();
    // The phone's run ended as any run does, with its summary.
    EXPECT_NE(demo->output().find("phone   | stopped by SIGTERM on "), std::string::npos) << demo->output();
    EXPECT_NE(demo->output().find("phone   | run: "), std::string::npos) << demo->output();
}

} // namespace
