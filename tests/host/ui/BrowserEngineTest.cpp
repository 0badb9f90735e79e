// The web view on the browser engine: a real page's scripts answer as the platform's web view does,
// and the segmented title control that pages sit under.
#include "host/foundation/AppEnvironment.h"
#include "host/ui/BrowserEngine.h"
#include "host/ui/Button.h"
#include "host/ui/SegmentedTitleControl.h"
#include "host/ui/WebView.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace ui = host::ui;
using nlohmann::json;

// Counts finished navigations and keeps the failure messages, so the test can wait for either
// outcome.
class Delegate : public ui::WebViewNavigationDelegate {
public:
    void didFinishNavigation(ui::WebView&) override { ++finished; }
    void didFailNavigation(ui::WebView&, const std::string& error) override { failures.push_back(error); }
    int finished = 0;
    std::vector<std::string> failures;
};

TEST(BrowserEngineTest, ScriptAnswersAsTheWebViewGivesThem)
{
    // Without a shared engine instance the test is skipped rather than failed.
    if (!ui::BrowserEngine::shared())
        GTEST_SKIP() << "chromium-headless-shell is not installed";
    host::ScopedAppEnvironment env;
    auto web = std::make_shared<ui::WebView>(ui::Rect{0, 0, 1, 1});
    auto delegate = std::make_shared<Delegate>();
    web->setNavigationDelegate(delegate);
    web->setUsesBrowserEngine(true);
    // A data URL loads the page without a network: one element with class x and a global n.
    web->loadRequest("data:text/html,<p class='x'>hello</p><script>var n = 41;</script>");
    // runUntil spins the environment until the predicate holds or 30 s pass; false means neither a
    // finish nor a failure arrived.
    ASSERT_TRUE(env.runUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, host::Seconds(30)));
    ASSERT_EQ(delegate->finished, 1) << (delegate->failures.empty() ? "" : delegate->failures[0]);

    struct Case {
        const char* script;
        json value;
        bool error;
    };
    // Each script lists its expected JSON value and whether an error is expected: undefined and
    // null both give JSON null, reading from a missing element or bad syntax gives an error, and
    // by this table an object literal result is also reported as an error.
    const Case cases[] = {
        {"document.getElementsByClassName('x')[0].innerText", "hello", false},
        {"n + 1", 42, false},
        {"1 < 2", true, false},
        {"undefined", nullptr, false},
        {"null", nullptr, false},
        {"document.getElementsByClassName('missing')[0].innerText", nullptr, true},
        {"var = ;", nullptr, true},
        {"({a: 1})", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::optional<std::pair<json, std::optional<std::string>>> answer;
        // The callback may come on a later turn, so the answer is stored and the loop below waits
        // for it.
        web->evaluateJavaScript(c.script, [&](const json& value, const std::optional<std::string>& error) {
            answer.emplace(value, error);
        });
        ASSERT_TRUE(env.runUntil([&] { return answer.has_value(); }, host::Seconds(30)));
        EXPECT_EQ(answer->first, c.value);
        EXPECT_EQ(answer->second.has_value(), c.error);
        // When an error is reported it carries a non-empty message.
        if (answer->second) {
            EXPECT_FALSE(answer->second->empty());
        }
    }
    EXPECT_EQ(web->evaluatedScripts().size(), std::size(cases)) << "every script is still recorded";

    // Nothing listens on this port: the load fails.
    web->loadRequest("http://127.0.0.1:9/");
    ASSERT_TRUE(env.runUntil([&] { return !delegate->failures.empty(); }, host::Seconds(30)));
    // The failure text must contain an error name beginning with ERR_.
    EXPECT_NE(delegate->failures[0].find("ERR_"), std::string::npos) << delegate->failures[0];
}

TEST(SegmentedTitleControlTest, TapsCallBackAndCodeMovesTheIndicatorSilently)
{
    host::ScopedAppEnvironment env;
    ui::SegmentedTitleControl control;
    control.setFrame(ui::Rect{0, 0, 300, 44});
    std::vector<int> changes;
    // Each reported index is collected so that taps can be told apart from changes made in code.
    control.setIndexChangeBlock([&](int index) { changes.push_back(index); });
    control.setTitles({"SIM1", "录音", "触摸"});
    control.setIndicatorColor(ui::Color::fromRgb(0x5772FF));
    control.setTitleColor(ui::Color::fromRgb(0x5772FF), ui::ControlStates::Selected);
    control.layoutIfNeeded();
    ASSERT_EQ(control.segmentButtons().size(), 3u);
    EXPECT_EQ(control.selectedIndex(), 0);
    // Three titles share 300 points, 100 each, so the second button starts at 100 and the
    // indicator centres on 50 under the first.
    EXPECT_DOUBLE_EQ(control.segmentButtons()[1]->frame().origin.x, 100);
    const double firstCentre = control.indicator()->frame().midX();
    EXPECT_NEAR(firstCentre, 50, 0.5);

    control.segmentButtons()[2]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    // A tap on the third segment reports index 2 once and leaves only that button selected.
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(control.selectedIndex(), 2);
    EXPECT_TRUE(control.segmentButtons()[2]->isSelected());
    EXPECT_FALSE(control.segmentButtons()[0]->isSelected());
    control.layoutIfNeeded();
    // After layout the indicator moves to the third segment's centre, 250.
    EXPECT_NEAR(control.indicator()->frame().midX(), 250, 0.5);
    // The same segment again, and a change from code: no callback.
    control.segmentButtons()[2]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    control.setSelectedIndex(1);
    control.setSelectedIndex(7);
    // setSelectedIndex(7) is out of range and leaves the selection at 1, and neither code call nor
    // the repeat tap reports through the callback.
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(control.selectedIndex(), 1);
    control.setTitles({});
    // With no titles nothing can be selected, so the index becomes kNoSegment and the indicator
    // hides.
    EXPECT_EQ(control.selectedIndex(), ui::SegmentedTitleControl::kNoSegment);
    EXPECT_TRUE(control.indicator()->isHidden());
}

} // namespace
