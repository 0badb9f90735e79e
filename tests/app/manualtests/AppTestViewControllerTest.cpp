/*
 * Exercises the shared manual-test page base through PlainPage, a subclass registered under the
 * motion-sensor screen's class name so that its verdicts are stored under "GSensor".
 * ManualTestBench supplies the helpers used here: it opens pages above the quality-check screen,
 * reads stored results, advances time and records what the delegate receives. The tests cover page
 * geometry on three screen sizes, the initial texts, the code and type stored for each kind of
 * verdict with its toast, debouncing of quick taps, the optional buttons and the override hooks,
 * cancelling by the back button, station verdicts, and a rendered picture compared with a stored
 * one.
 */
#include "ManualTestSupport.h"

#include "app/core/Util.h"
#include "app/manualtests/AppTestViewController.h"
#include "host/ui/Renderer.h"
#include "tests/support/ScreenBench.h"

using namespace manualtest;
using host::ui::Rect;
namespace uit = host::ui::testing;

namespace {

// A page with no overrides, run under the class name of a catalogue item (the motion sensor's) so that
// untyped verdicts find their key.
class PlainPage : public AppTestViewController {
public:
    // 0x800 matches the id that openPage passes to the bench. The back-button and station tests
    // check against this same id.
    std::int64_t getTestItemId() const override { return 0x800; }
    // These counters show that taps on the image and on the assist button reach the overrides.
    void tapContentImage() override { ++imageTaps; }
    void tapAssistButton() override { ++assistTaps; }
    int imageTaps = 0;
    int assistTaps = 0;
};

// Layout works in doubles: frames computed two ways may differ in the last bits.
void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
}

class AppTestViewControllerTest : public ManualTestBench {
protected:
    AppTestViewControllerTest()
    {
        // The class is registered in the constructor so that "ZQGsensorViewController" resolves to
        // PlainPage before any test opens it.
        host::ClassRegistry::shared().registerClass<PlainPage>("ZQGsensorViewController", "screen");
    }
    std::shared_ptr<PlainPage> openPage(bool automatic = false, std::string index = "3/12")
    {
        // The default index "3/12" becomes the step badge's text. automatic is passed through to
        // the bench's open.
        return open<PlainPage>("ZQGsensorViewController", "GSensor", 0x800, false, automatic, std::move(index));
    }
};

TEST_F(AppTestViewControllerTest, TheStandardPageGeometry)
{
    struct Case {
        double width, height, statusBar;
    } cases[] = {{375, 667, 20}, {414, 896, 44}, {320, 568, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        testsupport::useScreen(c.width, c.height, 2, c.statusBar);
        // The navigation controller and window are rebuilt for each screen size, so layout uses
        // the screen just set.
        nav = std::make_shared<host::ui::NavigationController>(home);
        window = testsupport::showInWindow(nav);
        auto page = openPage();
        page->setTitle("标题");
        page->setHintTitle("提示标题");
        page->setCheckingHint("提示");
        page->setContentImage("zhendong");
        window->layoutIfNeeded();

        const double W = c.width;
        // The navigation bar is the status bar plus 44. For example, 20 + 44 gives 64 on the
        // 375-wide screen.
        const double bar = c.statusBar + 44;
        expectRect(page->navView()->frame(), Rect(0, 0, W, bar));
        EXPECT_EQ(page->navTitleLabel()->text(), "标题");
        EXPECT_EQ(page->title(), "") << "the screen's own title is not used";
        const auto& container = page->containerView();
        expectRect(container->frame(), Rect(0, bar, W, c.height - bar));
        expectRect(page->stepLabel()->frame(), Rect((W - 52) / 2, 20, 52, 20));
        // The picture's side scales with the width: 200 at 375, about 220.8 at 414 and about 170.7
        // at 320.
        const double side = W * 200 / 375;
        expectRect(page->contentImageView()->frame(), Rect((W - side) / 2, 64, side, side));
        const Rect title = page->hintTitleLabel()->frame();
        // The gap above the hint title also scales. At W = 375 the title starts at 64 + 200 + 20 =
        // 284.
        EXPECT_NEAR(title.minY(), 64 + side + W * 20 / 375, 1e-6);
        EXPECT_NEAR(title.minX(), 20, 1e-6);
        EXPECT_NEAR(title.width(), W - 40, 1e-6);
        const Rect hint = page->hintLabel()->frame();
        EXPECT_NEAR(hint.minY(), title.maxY() + 10, 1e-6);
        EXPECT_NEAR(hint.minX(), 20, 1e-6);
        EXPECT_NEAR(hint.width(), W - 40, 1e-6);
        // The y value is measured within the container. On 375 x 667 it is 667 − 64 − 34 − 50 =
        // 519, and getSelectButtonY stays 0.
        expectRect(page->button()->frame(), Rect((W - 158) / 2, c.height - bar - 34 - 50, 158, 50));
        EXPECT_EQ(page->getSelectButtonY(), 0);

        // The normal button shares the bottom row in equal widths, abnormal on the left.
        page->loadNormalBtn();
        window->layoutIfNeeded();
        // Two margins of 15 and a gap of 13 are shared out. At W = 375 each button is (375 − 43) /
        // 2 = 166 wide.
        const double half = (W - 15 - 15 - 13) / 2;
        // On 375 x 667 the row sits at 667 − 64 − 43 − 48 = 512, which is higher than the single
        // button's position.
        expectRect(page->button()->frame(), Rect(15, c.height - bar - 43 - 48, half, 48));
        expectRect(page->normalButton()->frame(), Rect(W - 15 - half, c.height - bar - 43 - 48, half, 48));

        page->setAssistButtonTitle("再来一次");
        window->layoutIfNeeded();
        const Rect assist = page->assistButton()->frame();
        // The assist button is placed 18 below the hint, centred on the page, and no wider than
        // the screen.
        EXPECT_NEAR(assist.minY(), hint.maxY() + 18, 1e-6);
        EXPECT_NEAR(assist.midX(), W / 2, 1e-6);
        EXPECT_LE(assist.width(), W);
        EXPECT_EQ(page->getSelectButtonY(), 0);
    }
}

TEST_F(AppTestViewControllerTest, TheBadgeAndTheInitialTexts)
{
    auto page = openPage();
    EXPECT_EQ(page->stepLabel()->text(), "3/12");
    EXPECT_EQ(page->hintLabel()->text(), "测试");
    EXPECT_EQ(page->hintTitleLabel()->text(), "");
    EXPECT_EQ(uit::textOf(*page->button()), "异常");
    // The normal and assist buttons do not exist until loadNormalBtn or an assist title asks for
    // them.
    EXPECT_EQ(page->normalButton(), nullptr);
    EXPECT_EQ(page->assistButton(), nullptr);
    // An empty index gives an empty badge.
    auto unnumbered = openPage(false, "");
    EXPECT_EQ(unnumbered->stepLabel()->text(), "");
}

TEST_F(AppTestViewControllerTest, VerdictsStoreTheirTypeAndShowTheirToast)
{
    struct Case {
        const char* name;
        std::function<void(PlainPage&)> give;
        TestResultCode code;
        std::int64_t type;
        bool toast;
    } cases[] = {
        {"pass", [](PlainPage& p) { p.testPass(); }, 1, 1, true},
        {"failure", [](PlainPage& p) { p.testFailed(); }, 2, 2, true},
        {"not supported", [](PlainPage& p) { p.testNotSupport(); }, 3, 1, false},
        {"station pass", [](PlainPage& p) { p.testPassWithType(TestResultType::Station); }, 1, 3, true},
        {"station failure", [](PlainPage& p) { p.testFailedWithType(TestResultType::Station); }, 2, 3, true},
        {"a code", [](PlainPage& p) { p.testFailed(11, TestResultType::Operator); }, 11, 2, true},
    };
    // Traced from the table: "not supported" stores code 3 with type 1 and shows no toast. Station
    // verdicts store type 3, and the coded failure stores 11 with type 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ui::Toast::hideAll();
        // The stored result, the delegate's codes and the toasts are cleared, so each case counts
        // only its own verdict.
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"GSensor"});
        delegate->codes.clear();
        auto page = openPage();
        c.give(*page);
        EXPECT_EQ(toastCount(), c.toast ? 1u : 0u);
        EXPECT_EQ(stored("GSensor"), std::make_pair(c.code, c.type));
        advance(0.1);
        // The delegate gets the code only after time advances, and the page has by then returned
        // to the quality-check screen.
        EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{c.code});
        EXPECT_EQ(top(), check.get()) << "back to the quality-check screen";
    }
}

TEST_F(AppTestViewControllerTest, TwoQuickTapsGiveTwoToastsAndOneVerdict)
{
    auto page = openPage();
    // Both taps land before any time passes. Each tap shows a toast, but only one failure verdict
    // is recorded.
    ASSERT_TRUE(uit::tap(*page->button()));
    ASSERT_TRUE(uit::tap(*page->button()));
    EXPECT_EQ(toastCount(), 2u);
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(stored("GSensor"), std::make_pair(2, std::int64_t{2}));
}

TEST_F(AppTestViewControllerTest, TheButtonsAndTheHooks)
{
    auto page = openPage(true);
    page->loadNormalBtn();
    page->setAssistButtonTitle("再来一次");
    auto assist = page->assistButton();
    page->setAssistButtonTitle("再来两次");
    // The first assist title creates the button, and a later title only changes its label.
    EXPECT_EQ(page->assistButton(), assist) << "made once, retitled later";
    EXPECT_EQ(assist->label()->text(), "再来两次");
    window->layoutIfNeeded();
    ASSERT_TRUE(uit::tap(*assist));
    EXPECT_EQ(page->assistTaps, 1);
    ASSERT_TRUE(uit::tap(*page->contentImageView()));
    EXPECT_EQ(page->imageTaps, 1);
    const auto viewsBefore = uit::allViews(page->view().get()).size();
    page->setResultImage("pass_new.png");
    page->setResultImageHidden(false);
    // Setting a result image adds no view, so the view count before and after must match.
    EXPECT_EQ(uit::allViews(page->view().get()).size(), viewsBefore) << "the page has no result picture";
    ASSERT_TRUE(uit::tap(*page->normalButton()));
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(stored("GSensor"), std::make_pair(1, std::int64_t{1}));
    // In an automatic run, the page stays on top after the normal button's pass.
    EXPECT_EQ(top(), page.get()) << "the automatic run replaces the screen itself";

    page->hiddenAbnormalBtn(true);
    EXPECT_TRUE(page->button()->isHidden());
    page->customizeDefaultBtn([](ZQButton& button) { button.setTitle("换一个"); });
    EXPECT_EQ(uit::textOf(*page->button()), "换一个");
}

TEST_F(AppTestViewControllerTest, TheBackButtonCancelsAndLaterVerdictsStoreNothing)
{
    auto page = openPage(true);
    // The back button cancels the item. It returns to the quality-check screen and records an
    // interrupt with id 0x800.
    ASSERT_TRUE(uit::tap(*page->leftBtn()));
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_EQ(top(), check.get());
    EXPECT_TRUE(Util::boolValueForKey("is_interrupt"));
    EXPECT_EQ(Util::intValueForKey("interrupt_app_id"), 0x800);
    // A verdict given after cancelling reaches neither the delegate nor the store.
    page->testPass();
    advance(1);
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(stored("GSensor").first, 0);
}

TEST_F(AppTestViewControllerTest, StationVerdictsForThisItemOnly)
{
    struct Case {
        std::int64_t itemId;
        int result;
        std::pair<std::int32_t, std::int64_t> expected;
    } cases[] = {{0x800, 1, {1, 3}}, {0x800, 2, {2, 3}}, {0x800, 17, {17, 3}}, {0x400, 1, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemId) + "/" + std::to_string(c.result));
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"GSensor"});
        Util::enSaveForKeyWithIntValue("GSensor", 0);
        auto page = openPage();
        StationReplies replies;
        stationVerdict(c.itemId, c.result);
        EXPECT_EQ(stored("GSensor"), c.expected);
        // Outside station mode, sendResToPC sends nothing to the station.
        page->sendResToPC(nlohmann::json{{"type", 5}});
        EXPECT_TRUE(replies.replies.empty()) << "outside station mode nothing reaches the station";
        advance(1);
        // The page is popped back to the quality-check screen so the next case opens a fresh page.
        nav->popToViewController(check.get(), false);
    }
}

TEST_F(AppTestViewControllerTest, RenderedPage)
{
    auto page = openPage();
    page->setTitle("示例功能");
    page->setHintTitle("示例功能");
    page->setCheckingHint("请按提示操作，然后确认结果");
    page->setContentImage("zhendong");
    page->setAssistButtonTitle("再来一次");
    page->loadNormalBtn();
    window->layoutIfNeeded();
    // The laid-out page is compared with the stored picture named "AppTestViewController".
    expectTestPagePicture(*page, "AppTestViewController");
    // The assist button given a title has it drawn.
    ASSERT_TRUE(page->assistButton());
    const auto shot = uit::screenshot();
    // More than 100 units of ink inside the assist button's frame show that its title was drawn.
    EXPECT_GT(testsupport::picture::inkIn(shot, *page->assistButton()), 100);
}

} // namespace
