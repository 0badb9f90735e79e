// A scripted operator on a phone with a dead zone in its digitiser, a volume-down key that does
// nothing and a proximity sensor that never changes: the script's hands stroke the grid, press every
// side key, hold a hand over the top of the phone and take it away, and say "异常" where the screen
// waits in vain. The report the stub receives holds exactly those failures.
#include "E2ESupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using e2e::kCreateReport;

class ScriptedHandsTest : public e2e::StubRunTest {};

TEST_F(ScriptedHandsTest, AScriptedOperatorOnAFaultyPhoneStoresTheFailuresOfTheDeadZoneTheBrokenKeyAndTheStuckSensor)
{
    // The faulty phone: the shipped default with its faults over it (a base is read from the profile's
    // own directory).
    const auto profiles = dir.path() / "profiles";
    std::filesystem::create_directories(profiles);
    std::filesystem::copy_file(std::filesystem::path(INSPECTION_PROFILES_DIR) / "iphone.json", profiles / "iphone.json");
    const auto profile = profiles / "faulty.json";
    // The zone lies across the grid's cells in the middle of the 414 x 896 screen.
    std::ofstream(profile) << json{{"base", "iphone.json"},
                                   {"screen", {{"deadZones", {{150, 400, 60, 60}}}}},
                                   {"keys", {{"broken", {"volumeDown"}}}},
                                   {"sensors", {{"proximityStuck", true}}}}
                                  .dump();
    const json hands = {
        {"TouchScreenTestViewController", {{{"stroke", "grid"}}}},
        {"ZQSideKeyAutoTestViewController",
         {{{"press", "volumeUp"}},
          {{"press", "volumeDown"}},
          {{"wait", 1}},
          {{"press", "mute"}},
          {{"wait", 1}},
          {{"press", "mute"}},
          {{"press", "power"}},
          // The volume-down row still waits: the person taps that row's own "异常".
          {{"tap", "异常"}, {"row", "音量减键"}}}},
        {"PSensorTestViewController", {{{"hand", "over"}}, {{"hand", "away"}}, {{"wait", 2}}, {{"tap", "异常"}}}},
    };
    const auto script = dir.path() / "operator.json";
    std::ofstream(script) << json{{"screens", hands}, {"otherScreens", "auto"}}.dump();

    e2e::Process app(e2e::program("inspection-app"),
                     e2e::appArguments(home, stub->url(), "report",
                                       {"--profile", profile.string(), "--operator", script.string(), "--timeout", "120"}));
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.wait(300s), 0) << app.output();
    const std::string output = app.output();
    EXPECT_NE(output.find("operator on TouchScreenTestViewController: strokes: 8"), std::string::npos) << output;
    EXPECT_NE(output.find("operator on ZQSideKeyAutoTestViewController: tap: 异常 in the row 音量减键"), std::string::npos) << output;

    std::vector<json> creates;
    for (const auto& request : stub->requests())
        if (request.value("method", "") + " " + request.value("path", "") == kCreateReport)
            creates.push_back(request);
    ASSERT_EQ(creates.size(), 1u) << output;
    const auto body = json::parse(creates[0].value("body", ""), nullptr, false);
    ASSERT_TRUE(body.contains("codes") && body["codes"].is_array()) << creates[0].dump();
    std::map<std::string, std::pair<int, int>> reported; // code -> (result, type)
    for (const auto& entry : body["codes"])
        reported[entry.value("appPricePropertyCode", "")] = {entry.value("appPricePropertyValue", -1), entry.value("type", -1)};

    // The cell under the dead zone is never entered: the grid's time runs out (the operator's verdict
    // of the touch screen). The broken key's row fails on the operator's "异常", which decides the side
    // keys; the keys that work pass. The stuck sensor never sees the hand: the operator's "异常".
    const std::map<std::string, std::pair<int, int>> expected = {
        {"TouchScreen", {2, 2}}, {"VolumeDown", {2, 1}}, {"AutoSidekeys", {2, 2}}, {"PSensor", {2, 2}},
        {"VolumeUp", {1, 1}},    {"VolumeMute", {1, 1}},  {"PowerButton", {1, 1}}, {"GSensor", {1, 1}},
    };
    for (const auto& [code, result] : expected) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(reported.contains(code)) << body.dump();
        EXPECT_EQ(reported[code], result) << output;
    }
    for (const auto& [code, result] : reported) {
        if (!expected.contains(code)) {
            EXPECT_NE(result.first, 2) << code << " fails only on the faulty parts\n" << output;
        }
    }
}

} // namespace
