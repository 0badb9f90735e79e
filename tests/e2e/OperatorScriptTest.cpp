// The operator's scripts as a person running the application writes them: the steps of a screen and of
// the alerts over it, and what the terminal says when a step cannot be done.
#include "E2ESupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The operator script of the end-to-end tests, used outside them: it stopped after its "wait" on the
// home screen, because the tile's tap was not seen as done and nobody answered the damage questions
// the tile asks. The person taps the tile, answers the questions (the phone is whole), shows the badge.
class OperatorScriptTest : public e2e::StubRunTest {};

TEST_F(OperatorScriptTest, TheStationTileScriptReachesTheStationFlowAsAPersonDoes)
{
    {
        e2e::Process first(e2e::program("inspection-app"), e2e::appArguments(home, stub->url(), "home"));
        ASSERT_EQ(first.wait(120s), 0) << first.output();
    }
    const auto script = dir.path() / "operator.json";
    std::ofstream(script) << R"({"screens": {"ZQHomeController": [{"wait": 2}, {"tap": "Tarvo质检"}], )"
                             R"("ScanCodeViewController": [{"wait": 1}, {"badge": "E1001"}]}})";
    e2e::Process app(e2e::program("inspection-app"),
                     e2e::appArguments(home, stub->url(), "forever", {"--clock", "real", "--operator", script.string()}));
    ASSERT_TRUE(app.waitForOutput("screen: ZQQualityCheckController\n", 60s)) << app.output();
    const std::string out = app.output();
    for (const char* line : {"  operator on ZQHomeController: wait\n", "  operator on ZQHomeController: tap: Tarvo质检\n",
                             "screen: alert 后壳碎裂程度\n",
                             "  operator on alert 后壳碎裂程度: tap: 后壳完好 / 轻微碎裂（可进Tarvo）\n",
                             "  operator on alert 屏幕碎裂程度: tap: 屏幕完好 / 无割手感的碎裂\n",
                             "  operator on ScanCodeViewController: shows the badge E1001 (Code 128) to the camera\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    app.kill(SIGTERM);
    // The badge was checked with the servers, in the station flow.
    bool asked = false;
    for (const auto& request : stub->requests())
        asked |= request.value("path", "") == "/opt-app-service//observer/simple";
    EXPECT_TRUE(asked) << testing::PrintToString(stub->paths());
}


// A step the person cannot do is named on the terminal with the reason, and the run stops there, also
// when the run would otherwise go on for ever.
TEST_F(OperatorScriptTest, AStepTheOperatorCannotDoIsNamedAndEndsTheRun)
{
    struct Case {
        const char* step;
        const char* why;
    };
    const std::vector<Case> cases = {
        {R"({"tap":"Lumara质检"})", "the screen shows no such text"},
        {R"({"tapId":"noSuchControl"})", "nothing with that identifier on the screen"},
        {R"({"open":"ZQNoSuchController"})", "ZQNoSuchController is not in this build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const auto script = dir.path() / "operator.json";
        std::ofstream(script) << R"({"screens": {"ZQHomeController": [{"wait": 1}, )" << c.step
                              << R"(]}, "otherScreens": "none"})";
        e2e::Process app(e2e::program("inspection-app"),
                         e2e::appArguments(home, stub->url(), "forever", {"--operator", script.string()}));
        EXPECT_EQ(app.wait(120s), 4) << app.output();
        const std::string expected = std::string("the operator is stuck on ZQHomeController: cannot do step 2 of the script for "
                                                 "ZQHomeController, ") +
                                     c.step + ": " + c.why + "; the run stops here\n";
        EXPECT_NE(app.output().find(expected), std::string::npos) << expected << "\n" << app.output();
    }
}

} // namespace
