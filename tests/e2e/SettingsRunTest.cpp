// The main job through the screens no flow opens: a re-query from the settings runs the start-up
// chain again, a language chosen in the picker turns the home screen English, and --debug-window
// puts the floating badge over the screens.
#include "E2ESupport.h"

#include "host/graphics/Image.h"
#include "host/graphics/ImageCodec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using e2e::kVersionInfo;

class SettingsRunTest : public e2e::StubRunTest {
protected:
    std::filesystem::path screens;

    void SetUp() override
    {
        StubRunTest::SetUp();
        screens = dir.path() / "screens";
    }

    int run(const std::string& until, const json& script, std::string& output, std::vector<std::string> more = {})
    {
        std::vector<std::string> extra{"--screens", screens.string()};
        if (!script.is_null()) {
            const auto file = dir.path() / "operator.json";
            std::ofstream(file) << script.dump();
            extra.insert(extra.end(), {"--operator", file.string()});
        }
        extra.insert(extra.end(), more.begin(), more.end());
        e2e::Process app(e2e::program("inspection-app"), e2e::appArguments(home, stub->url(), until, extra));
        EXPECT_TRUE(app.started());
        const int status = app.wait(300s);
        output = app.output();
        return status;
    }

    std::size_t countOf(const std::string& path)
    {
        auto all = stub->paths();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
    }

    // The pictures of one screen, in the order they were taken.
    std::vector<std::filesystem::path> pictures(const std::string& screen)
    {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(screens))
            if (entry.path().filename().string().find(screen) != std::string::npos)
                out.push_back(entry.path());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SettingsRunTest, ReQueryFromTheSettingsRunsTheChainAgain)
{
    const json script = {{"screens",
                          {{"ZQHomeController", json::array({{{"menu", "设置"}, {"once", true}}, {{"auto", true}}})},
                           {"ZQSettingsViewController", json::array({{{"tapId", "settingsRequery"}}})},
                           {"alert 重新查询型号", json::array({{{"alert", "确认"}}})}}}};
    std::string output;
    ASSERT_EQ(run("report", script, output), 0) << output;
    EXPECT_NE(output.find("operator on ZQHomeController: menu: 设置"), std::string::npos) << output;
    EXPECT_NE(output.find("operator on alert 重新查询型号: alert: 确认"), std::string::npos) << output;
    // The chain ran once at the launch and once more after the re-query, then the report was made.
    EXPECT_EQ(countOf(kVersionInfo), 2u) << testing::PrintToString(stub->paths());
    EXPECT_NE(output.find("report: "), std::string::npos) << output;
    EXPECT_FALSE(pictures("ZQSettingsViewController").empty());
}

TEST_F(SettingsRunTest, EnglishFromTheLanguagePicker)
{
    // The person opens the picker once and picks English; back on the home screen there is nothing
    // left to do, so the run ends when the phone has shown the (English) home screen for a while.
    const json script = {{"screens",
                          {{"ZQHomeController", json::array({{{"open", "ZQLanguageController"}, {"once", true}}})},
                           {"ZQLanguageController", json::array({{{"tap", "English"}}})}}},
                         {"otherScreens", "none"}};
    std::string output;
    EXPECT_EQ(run("report", script, output), 4) << output;
    EXPECT_NE(output.find("operator on ZQHomeController: open: ZQLanguageController"), std::string::npos) << output;
    EXPECT_NE(output.find("nothing has changed on ZQHomeController"), std::string::npos) << output;
    // The chain ran again after the switch.
    EXPECT_EQ(countOf(kVersionInfo), 2u);
    // Two pictures of the home screen, before and after: the texts differ (Chinese, then English).
    auto homes = pictures("ZQHomeController");
    ASSERT_GE(homes.size(), 2u);
    auto before = host::ui::imageFromFile(homes.front());
    auto after = host::ui::imageFromFile(homes.back());
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->byteCount(), after->byteCount());
    EXPECT_NE(std::memcmp(before->data(), after->data(), before->byteCount()), 0);
}

TEST_F(SettingsRunTest, TheDebugWindowShowsOverTheScreens)
{
    std::string output;
    ASSERT_EQ(run("report", nullptr, output, {"--debug-window"}), 0) << output;
    EXPECT_NE(output.find("debug window: shown"), std::string::npos) << output;
    auto homes = pictures("ZQHomeController");
    ASSERT_FALSE(homes.empty());
    auto picture = host::ui::imageFromFile(homes.back());
    ASSERT_TRUE(picture);
    // The badge at (0, 200), 70 points square, red at half strength over the screen.
    // The default phone's screen is 414 points wide.
    const double s = picture->width() / 414.0;
    auto inside = picture->pixel(static_cast<int>(35 * s), static_cast<int>(235 * s));
    EXPECT_GT(inside.r, inside.b);
}

} // namespace
