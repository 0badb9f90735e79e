/*
 * Tests the privacy policy overlay view. SetUp registers the core and shared UI classes, installs
 * the language bundle with simplified Chinese as the user language, creates the settings store and
 * shows a plain view controller in a window. show() adds a policy view the size of the main screen
 * and lays it out. The tests cover which HTML page each language loads, the card and button
 * geometry, and what accepting and declining do. Accepting stores the consent and calls the agree
 * callback; declining ends the process through the ProcessExit handler, which the tests replace to
 * record the status.
 */
#include "app/shell/PrivacyPolicyView.h"

#include "app/core/CoreClasses.h"
#include "app/core/Util.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ProcessExit.h"
#include "host/foundation/UserDefaults.h"
#include "host/ui/Screen.h"
#include "host/ui/ViewController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/app/SeamFakes.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScreenBench.h"

#include <gtest/gtest.h>

namespace {

namespace t = host::ui::testing;

class PrivacyPolicyTest : public ::testing::Test {
protected:
    // Scoped per test, so settings and the run loop do not carry over between tests.
    host::ScopedAppEnvironment env;
    std::unique_ptr<testsupport::SeamFakes> fakes = std::make_unique<testsupport::SeamFakes>();
    std::shared_ptr<host::ui::Window> window;
    std::shared_ptr<host::ui::ViewController> screen = std::make_shared<host::ui::ViewController>();

    void SetUp() override
    {
        registerCoreClasses();
        registerSharedUIClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        Util::createSettingsStoreIfAbsent();
        window = testsupport::showInWindow(screen);
    }

    std::shared_ptr<PrivacyPolicyView> show()
    {
        auto view = PrivacyPolicyView::initWithFrame(host::ui::Screen::main().bounds());
        screen->view()->addSubview(view);
        window->layoutIfNeeded();
        return view;
    }
};

TEST_F(PrivacyPolicyTest, EachLanguageShowsItsPageAndTheOthersTheSimplifiedChineseOne)
{
    struct Case {
        const char* language;
        const char* page;
        const char* title; // the page's own title
    };
    // Four languages have their own page. Every other language falls back to the zh_hans page,
    // plain "zh-Hant" included, since only the HK and TW variants have pages.
    const Case cases[] = {
        {"zh-Hans", "Privacy_zh_hans", "服务协议及隐私政策"},   {"zh-Hant-HK", "Privacy_zh_hant_hk", "服務協議及私隱政策"},
        {"zh-Hant-TW", "Privacy_zh_hant_tw", "服務協議及隱私權政策"}, {"en", "Privacy_en", "Service agreement and privacy policy"},
        {"zh-Hant", "Privacy_zh_hans", "服务协议及隐私政策"},   {"ja", "Privacy_zh_hans", "服务协议及隐私政策"},
        {"ru", "Privacy_zh_hans", "服务协议及隐私政策"},        {"id", "Privacy_zh_hans", "服务协议及隐私政策"},
        {"ar", "Privacy_zh_hans", "服务协议及隐私政策"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ZQLanguageConfig::setUserLanguage(c.language);
        // pageName and filePath must agree: the file name is the page name plus ".html".
        EXPECT_EQ(PrivacyPolicyView::pageName(), c.page);
        EXPECT_EQ(std::filesystem::path(PrivacyPolicyView::filePath()).filename().string(), std::string(c.page) + ".html");
        auto view = show();
        env.runUntilIdle();
        // Checked first because back() on an empty list would be undefined behavior.
        ASSERT_FALSE(view->webView()->loads().empty());
        const auto& load = view->webView()->loads().back();
        EXPECT_EQ(load.kind, host::ui::WebView::Load::Kind::HTMLString);
        EXPECT_EQ(view->webView()->title(), c.title);
        // The bundle's directory is the page's base, so its relative links stay inside it.
        EXPECT_EQ(load.url.rfind("file://", 0), 0u) << load.url;
        // Removed before the next case, so each case's view is the only one on screen.
        view->removeFromSuperview();
    }
}

TEST_F(PrivacyPolicyTest, TheCardFillsEightyBySeventyPercentWithTheButtonsOnItsBottom)
{
    auto view = show();
    const auto area = host::ui::Screen::main().bounds();
    const auto card = view->card()->frame();
    // Card 80% wide and 70% high, centred horizontally. The button frames are in card coordinates:
    // deny's bottom equals the card height.
    EXPECT_DOUBLE_EQ(card.size.width, area.size.width * 0.8);
    EXPECT_DOUBLE_EQ(card.size.height, area.size.height * 0.7);
    EXPECT_DOUBLE_EQ(card.midX(), area.midX());
    const auto deny = view->denyButton()->frame();
    const auto ok = view->okButton()->frame();
    EXPECT_DOUBLE_EQ(deny.size.height, 45);
    EXPECT_DOUBLE_EQ(deny.maxY(), card.size.height);
    // With 10-point margins on both sides and between, each button is (card width − 30) / 2; a
    // 320-point card gives two 145-point buttons.
    EXPECT_DOUBLE_EQ(deny.origin.x, 10);
    EXPECT_DOUBLE_EQ(ok.maxX(), card.size.width - 10);
    EXPECT_DOUBLE_EQ(ok.origin.x - deny.maxX(), 10);
    EXPECT_DOUBLE_EQ(deny.size.width, ok.size.width);
    EXPECT_EQ(view->denyButton()->title().value_or(""), "不同意");
    EXPECT_EQ(view->okButton()->title().value_or(""), "同意并继续");
    // Lets the view's animations finish before the screenshot.
    testsupport::advanceBy(0.3);
    t::saveScreenshot(testsupport::shotsDirectory("shell") / "privacy_card.png");
}

TEST_F(PrivacyPolicyTest, AcceptingRemovesTheViewStoresTheConsentAndCallsAgreeWhenGiven)
{
    for (bool withAgree : {false, true}) {
        SCOPED_TRACE(withAgree);
        // The key is removed each pass, so the consent seen after tapping is written by this pass.
        Util::removeValueForKey(PrivacyPolicyKey);
        std::vector<int> exits;
        // Records the exit status instead of ending the test process; accepting must record none.
        host::ProcessExit::setHandler([&](int status) { exits.push_back(status); });
        auto view = show();
        int agreed = 0;
        if (withAgree)
            view->setAgree([&] { ++agreed; });
        ASSERT_TRUE(t::tap(*view->okButton()));
        // Accepting detaches the view from its superview.
        EXPECT_EQ(view->superview(), nullptr);
        EXPECT_TRUE(Util::boolValueForKey(PrivacyPolicyKey));
        EXPECT_EQ(agreed, withAgree ? 1 : 0);
        EXPECT_TRUE(exits.empty());
        // Gone from the screen, it cannot be accepted twice.
        EXPECT_EQ(t::findByText("同意并继续"), nullptr);
    }
}

TEST_F(PrivacyPolicyTest, DecliningEndsTheProcessWithStatusZeroAndStoresNothing)
{
    std::vector<int> exits;
    // The handler must be set before the tap, or declining would end the test process.
    host::ProcessExit::setHandler([&](int status) { exits.push_back(status); });
    auto view = show();
    int agreed = 0;
    view->setAgree([&] { ++agreed; });
    ASSERT_TRUE(t::tap(*view->denyButton()));
    EXPECT_EQ(exits, (std::vector<int>{0}));
    EXPECT_EQ(agreed, 0);
    // hasKey is false, so nothing was written, not even a false value.
    EXPECT_FALSE(host::UserDefaults::standard().hasKey(PrivacyPolicyKey));
}

} // namespace
