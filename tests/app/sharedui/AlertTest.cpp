/*
 * Checks three custom alert views (KelvoAlertView_, GeneralAlertView, ZQAlertView) and the
 * AlertViewTool helpers for platform alerts. Each test builds an alert through its factory,
 * compares frames, colours and fonts with fixed numbers for the default 375 by 667 screen, then
 * taps through the testing helpers and advances the simulated clock so animations and dismissals
 * finish. The fixture tests share one shown root controller, which GeneralAlertView is added to
 * and platform alerts are presented from. The last test runs without the fixture, in its own
 * ScopedAppEnvironment, to check that an alert still on screen and its window are released when
 * that environment ends.
 */
#include "SharedUITestSupport.h"

#include "app/sharedui/AlertViewTool.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/GeneralAlertView.h"
#include "app/sharedui/KelvoAlertView_.h"
#include "app/sharedui/LabelCategory.h"
#include "app/sharedui/ZQAlertView.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;

// Shows an empty root controller before each test, so alerts can be added to root->view() or
// presented from it.
class AlertTest : public SharedUITest {
protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    void SetUp() override
    {
        SharedUITest::SetUp();
        show(root);
    }
};

TEST_F(AlertTest, CardWidthAndScaledFonts)
{
    struct Case {
        double screen, card, titleFont;
    };
    // Card width is 0.85 of the screen width on the first two (414 × 0.85 = 351.9, 375 × 0.85 =
    // 318.75) but 300 at 320 rather than 272. The title font scales as 18 × width / 375, giving
    // 19.872 at 414 and 15.36 at 320.
    const Case cases[] = {{414, 351.9, 18 * 414 / 375.0}, {375, 318.75, 18}, {320, 300, 15.36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // The screen is set before each alert is built, so the factory reads the new size.
        testsupport::useScreen(c.screen, 700);
        auto alert = KelvoAlertView_::initWithTitle(std::string("标题"), "消息", std::string("取消"),
                                                    std::string("确认"), {});
        EXPECT_NEAR(KelvoAlertView_::cardWidth(), c.card, 1e-9);
        EXPECT_NEAR(alert->alertView()->frame().width(), c.card, 1e-9);
        EXPECT_NEAR(alert->titleLab()->font().size, c.titleFont, 1e-9);
    }
}

TEST_F(AlertTest, TwoButtonFormGeometry)
{
    int tapped = -1;
    auto alert = KelvoAlertView_::initWithTitle(std::string("提示"), "一行消息", std::string("取消"),
                                                std::string("确认"), [&](long i) { tapped = static_cast<int>(i); });
    // The default screen width of 375 × 0.85.
    const double W = 318.75;
    EXPECT_EQ(alert->frame(), Screen::main().bounds());
    EXPECT_EQ(alert->backgroundColor(), Color::black().withAlpha(0.7));
    EXPECT_EQ(alert->titleLab()->frame(), Rect(0, 20, W, 18));
    // The message is inset 25 on each side, so its width is W − 50.
    EXPECT_EQ(alert->messageLab()->frame(), Rect(25, 48, W - 50, 60)) << "a one-line message still gets 60";
    EXPECT_EQ(alert->messageLab()->textColor(), ColorCategory::zq_colorWithHexString("999999"));
    EXPECT_EQ(LabelCategory::characterSpace(*alert->messageLab()), 1);
    const Rect card = alert->alertView()->frame();
    // The card ends at the button row: 118 + 58.5 = 176.5, which is the 60 of the message plus
    // 116.5. The row starts 10 below the message's bottom (48 + 60 = 108).
    EXPECT_DOUBLE_EQ(card.height(), 60 + 116.5);
    EXPECT_EQ(card.center(), Screen::main().bounds().center());
    EXPECT_EQ(alert->alertView()->layer()->cornerRadius(), 6);

    auto buttons = alert->buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], alert->cancelBtn().get());
    // Two buttons split the card width evenly, side by side at y 118, with the cancel button on
    // the left.
    EXPECT_EQ(buttons[0]->frame(), Rect(0, 118, W / 2, 58.5));
    EXPECT_EQ(buttons[1]->frame(), Rect(W / 2, 118, W / 2, 58.5));
    EXPECT_EQ(buttons[0]->titleColor(), ColorCategory::zq_colorWithHexString("454545"));
    EXPECT_EQ(buttons[1]->titleColor(), ColorCategory::zq_colorWithHexString("5772FF"));
    EXPECT_TRUE(buttons[1]->backgroundImage(ControlStates::Highlighted));
    // Hairlines: one across above the row, one between the buttons.
    int hairlines = 0;
    // Hairlines are found by their exact frames: a 0.5-high rule just above the row at 117.5, and
    // a 0.5-wide rule at the midpoint.
    for (auto& sub : alert->alertView()->subviews()) {
        if (sub->frame() == Rect(0, 117.5, W, 0.5) || sub->frame() == Rect(W / 2, 118, 0.5, 58.5))
            ++hairlines;
    }
    EXPECT_EQ(hairlines, 2);

    // Showing puts the alert in its own key window at alert level. advance(1) lets the show
    // animation end before the tap.
    alert->showKelvoAlertView();
    ASSERT_TRUE(alert->alertWindow());
    EXPECT_EQ(alert->alertWindow()->windowLevel(), WindowLevel::Alert);
    EXPECT_TRUE(alert->alertWindow()->isKeyWindow());
    advance(1);
    // Tapping index 1 calls the block with 1, removes the alert and gives up key status.
    ASSERT_TRUE(uit::tap(*buttons[1]));
    EXPECT_EQ(tapped, 1);
    EXPECT_EQ(alert->superview(), nullptr) << "dismissed";
    EXPECT_FALSE(alert->alertWindow()->isKeyWindow());
}

TEST_F(AlertTest, LongMessagesAreCutAndSingleButtonsSpanTheCard)
{
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "这是一段很长很长的消息文字，";
    struct Case {
        std::optional<std::string> cancel, other;
    };
    // Both single-button cases, once with only a cancel title and once with only an other title.
    for (const Case& c : {Case{std::string("取消"), std::nullopt}, Case{std::nullopt, std::string("好")}}) {
        auto alert = KelvoAlertView_::initWithTitle(std::nullopt, longText, c.cancel, c.other, {});
        // A long message is capped at 120 high. With no title it starts at y 10 instead of 48.
        EXPECT_EQ(alert->messageLab()->frame().height(), 120);
        EXPECT_EQ(alert->messageLab()->frame().y(), 10) << "no title";
        // The card is laid out first so the label's truncation can be read.
        alert->alertView()->layoutIfNeeded();
        EXPECT_TRUE(alert->messageLab()->isTruncated());
        auto buttons = alert->buttons();
        ASSERT_EQ(buttons.size(), 1u);
        // Whichever title is given, the only button gets the tag for index 0.
        EXPECT_EQ(buttons[0]->tag(), 1000) << "index 0";
        // The card is 120 + 116.5 = 236.5 high and the button fills its bottom 58.5 (y 178) across
        // the full width.
        EXPECT_EQ(buttons[0]->frame(), Rect(0, 120 + 116.5 - 58.5, 318.75, 58.5));
        // Any 0.5-wide view would be the separator between buttons; none exists with one button.
        int verticalLines = 0;
        for (auto& sub : alert->alertView()->subviews())
            if (sub->frame().width() == 0.5)
                ++verticalLines;
        EXPECT_EQ(verticalLines, 0);
    }
}

TEST_F(AlertTest, ColumnOfButtonsWithoutAMessage)
{
    std::vector<long> taps;
    // The vector-of-titles overload stacks the buttons in a column instead of a row.
    auto alert = KelvoAlertView_::initWithTitle(std::string("后壳是否有破损？"), std::nullopt,
                                                std::vector<std::string>{"有破损", "无破损"},
                                                [&](long i) { taps.push_back(i); });
    auto buttons = alert->buttons();
    ASSERT_EQ(buttons.size(), 2u);
    // In the column form the title is left-aligned and inset 25 on both sides.
    EXPECT_EQ(alert->titleLab()->frame(), Rect(25, 20, 318.75 - 50, 18));
    EXPECT_EQ(alert->titleLab()->textAlignment(), TextAlignment::Left);
    // Column buttons are 40 high at a pitch of 70 (68, then 138). The card ends 20 below the last
    // one: 138 + 40 + 20 = 198.
    EXPECT_EQ(buttons[0]->frame(), Rect(25, 68, 318.75 - 50, 40));
    EXPECT_EQ(buttons[1]->frame(), Rect(25, 138, 318.75 - 50, 40));
    EXPECT_EQ(alert->alertView()->frame().height(), 198);
    EXPECT_EQ(buttons[0]->layer()->borderWidth(), 1);
    EXPECT_EQ(buttons[0]->layer()->cornerRadius(), 3);
    EXPECT_EQ(buttons[0]->titleLabel()->font().size, 14);

    // With dont-dismiss set, each tap reports its index and the alert stays shown.
    alert->setDontDissmiss(true);
    alert->showKelvoAlertView();
    advance(1);
    ASSERT_TRUE(uit::tap(*buttons[1]));
    ASSERT_TRUE(uit::tap(*buttons[0]));
    ASSERT_TRUE(uit::tap(*buttons[1]));
    EXPECT_EQ(taps, (std::vector<long>{1, 0, 1})) << "the block runs on every tap";
    EXPECT_TRUE(alert->superview()) << "and the alert stays";

    auto withMessage = KelvoAlertView_::initWithTitle(std::nullopt, std::string("说明"),
                                                      std::vector<std::string>{"一", "二", "三"}, {});
    auto b = withMessage->buttons();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(withMessage->messageLab()->frame().y(), 10);
    // Without a title the message starts at y 10, and the third button lands at 70 + 10 + 120 =
    // 200. The card ends 20 below it, at 200 + 40 + 20 = 260.
    EXPECT_EQ(b[2]->frame().y(), 70 + 10 + 120);
    EXPECT_EQ(withMessage->alertView()->frame().height(), 70 + 10 + 120 + 40 + 20);

    // With no title, message or buttons, only the 20 bottom margin remains.
    auto bare = KelvoAlertView_::initWithTitle(std::nullopt, std::nullopt, std::vector<std::string>{}, {});
    EXPECT_EQ(bare->alertView()->frame().height(), 20);
}

TEST_F(AlertTest, ButtonTitlesUpperCaseInEnglish)
{
    // In English the button titles are shown upper-cased.
    ZQLanguageConfig::setUserLanguage("en");
    auto alert = KelvoAlertView_::initWithTitle(std::nullopt, "m", std::string("cancel"), std::string("ok"), {});
    EXPECT_EQ(alert->cancelBtn()->title(), "CANCEL");
    EXPECT_EQ(alert->otherBtn()->title(), "OK");
    // A hex colour set after creation replaces the cancel title colour.
    alert->setCancelBtnColorHex("FF0000");
    EXPECT_EQ(alert->cancelBtn()->titleColor(), Color::red());
}

TEST_F(AlertTest, ShowAnimationsEndCentred)
{
    // Styles 0, 1 and 2 get a start-state check each. Style 7 is only checked for its end state.
    for (long style : {0L, 1L, 2L, 7L}) {
        SCOPED_TRACE(style);
        auto alert = KelvoAlertView_::initWithTitle(std::nullopt, "m", std::string("好"), std::nullopt, {});
        alert->setAnimationStyle(style);
        alert->showKelvoAlertView();
        auto card = alert->alertView();
        if (style == 0) {
            // Style 0 starts at scale 0. After 0.2 s it has scaled up towards 1.2 and is still
            // short of its resting size.
            EXPECT_EQ(card->presentationFrame().width(), 0) << "starts at scale 0";
            advance(0.2);
            EXPECT_NEAR(card->transform().a, 1.2, 1e-9) << "first towards 1.2";
            EXPECT_GT(card->presentationFrame().width(), 0);
        }
        if (style == 1) {
            // Style 1 starts with the card entirely left of the screen, and style 2 starts with it
            // entirely above.
            EXPECT_LT(card->presentationFrame().maxX(), 1);
        }
        if (style == 2) {
            EXPECT_LT(card->presentationFrame().maxY(), 1);
        }
        // After 1 s every style ends untransformed, centred, and with its presentation frame equal
        // to its model frame.
        advance(1);
        EXPECT_TRUE(card->transform().isIdentity());
        EXPECT_EQ(card->center(), alert->bounds().center());
        EXPECT_EQ(card->presentationFrame(), card->frame());
        // Dismissed so each style starts on a screen with no alert.
        alert->dismissAlertView();
    }
}

// Once the local reference is dropped, only the alert window keeps the shown alert alive.
// Dismissing it by a tap frees both the alert and the window.
TEST_F(AlertTest, AlertWindowGoesWithTheLastReference)
{
    std::weak_ptr<Window> alertWindow;
    std::weak_ptr<KelvoAlertView_> weakAlert;
    {
        auto alert = KelvoAlertView_::initWithTitle(std::nullopt, "m", std::string("好"), std::nullopt, {});
        alert->showKelvoAlertView();
        alertWindow = alert->alertWindow();
        weakAlert = alert;
    }
    advance(1);
    EXPECT_FALSE(weakAlert.expired()) << "the window keeps the shown alert";
    ASSERT_TRUE(uit::tapText("好"));
    // advance(0) runs the work queued by the tap before the weak pointers are checked.
    advance(0);
    EXPECT_TRUE(weakAlert.expired());
    EXPECT_TRUE(alertWindow.expired());
}

TEST_F(AlertTest, GeneralAlertLayout)
{
    auto icon = imageNamed("item_abnormal");
    bool confirmed = false;
    // The card is 280 by 142, centred on the screen's centre (187.5, 333.5). The buttons split its
    // bottom 40 into two halves of 140.
    auto withMessage = GeneralAlertView::initWithFrame(Screen::main().bounds(), std::string("标题"),
                                                       std::string("消息"), icon);
    withMessage->sureButtonClickBlock = [&] { confirmed = true; };
    // Frames are read only after the view is in the hierarchy and laid out.
    root->view()->addSubview(withMessage);
    window->layoutIfNeeded();
    const Rect card = withMessage->contactView()->frame();
    EXPECT_EQ(card, Rect(187.5 - 140, 333.5 - 71, 280, 142));
    // The title is inset 7.5 on both sides: 280 − 15 = 265.
    EXPECT_EQ(withMessage->titleLabel()->frame(), Rect(7.5, 23, 265, 24));
    EXPECT_EQ(withMessage->messageLabel()->frame(), Rect(0, 53, 280, 24));
    EXPECT_EQ(withMessage->cancleButton()->frame(), Rect(0, 102, 140, 40));
    EXPECT_EQ(withMessage->sureButton()->frame(), Rect(140, 102, 140, 40));
    // The icon's bottom sits 30 below the card's top, so it overlaps the card's upper edge. It is
    // centred horizontally on the screen.
    EXPECT_EQ(withMessage->iconImageView()->frame().maxY(), card.y() + 30);
    EXPECT_EQ(withMessage->iconImageView()->frame().midX(), 187.5);
    EXPECT_EQ(withMessage->cancleButton()->title(), "取消");
    EXPECT_EQ(withMessage->sureButton()->title(), "确认");
    // The sure button runs its block and removes the view.
    ASSERT_TRUE(uit::tap(*withMessage->sureButton()));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(withMessage->superview(), nullptr);

    // An empty message string means no message: the card shrinks to 130 and the title grows to 75
    // high at y 10.
    auto titleOnly = GeneralAlertView::initWithFrame(Screen::main().bounds(), std::string("标题"), std::string(), nullptr);
    root->view()->addSubview(titleOnly);
    window->layoutIfNeeded();
    EXPECT_FALSE(titleOnly->hasMessage());
    EXPECT_EQ(titleOnly->contactView()->frame().height(), 130);
    EXPECT_EQ(titleOnly->titleLabel()->frame(), Rect(7.5, 10, 265, 75));
    ASSERT_TRUE(uit::tap(*titleOnly->cancleButton()));
    EXPECT_EQ(titleOnly->superview(), nullptr) << "no block set: the view still closes";

    // Only an empty string turns the message off. A missing message does not.
    auto absent = GeneralAlertView::initWithFrame(Screen::main().bounds(), std::nullopt, std::nullopt, nullptr);
    EXPECT_TRUE(absent->hasMessage()) << "an absent message counts as a message";
}

TEST_F(AlertTest, OneButtonNotice)
{
    // The card is 300 wide and centred. The message is 240 wide (30 in from each side) and starts
    // 15 from the top. The 40-high button sits 15.5 below the message and ends the card.
    auto notice = ZQAlertView::initWithMsg("该设备已被锁定");
    window->addSubview(notice);
    window->layoutIfNeeded();
    const Rect card = notice->card()->frame();
    EXPECT_DOUBLE_EQ(card.width(), 300);
    EXPECT_NEAR(card.midX(), 187.5, 1e-9);
    EXPECT_NEAR(card.midY(), 333.5, 1e-9);
    EXPECT_DOUBLE_EQ(notice->messageLabel()->frame().y(), 15);
    EXPECT_DOUBLE_EQ(notice->messageLabel()->frame().width(), 240);
    EXPECT_DOUBLE_EQ(notice->confirmButton()->frame().height(), 40);
    EXPECT_DOUBLE_EQ(notice->confirmButton()->frame().maxY(), card.height());
    EXPECT_DOUBLE_EQ(notice->confirmButton()->frame().y(), notice->messageLabel()->frame().maxY() + 15.5);
    EXPECT_EQ(notice->confirmButton()->title(), "知道了");
    // The dimmed backdrop is lighter here (0.3) than KelvoAlertView_'s 0.7.
    EXPECT_EQ(notice->backgroundColor(), Color::black().withAlpha(0.3));
    // Tapping the only button removes the notice.
    ASSERT_TRUE(uit::tap(*notice->confirmButton()));
    EXPECT_EQ(notice->superview(), nullptr);
}

TEST_F(AlertTest, PlatformAlertsThroughTheTool)
{
    std::vector<std::string> calls;
    // The cancel action comes first and gets the Cancel style. The confirm title comes second.
    AlertViewTool::showAlertView(*root, "标题", "消息", "算了", "好的", [&] { calls.push_back("confirm"); },
                                 [&] { calls.push_back("cancel"); });
    // Each advance lets a presentation or dismissal finish, so the helpers see one alert at a
    // time.
    advance(1);
    auto* alert = uit::visibleAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "算了");
    EXPECT_EQ(alert->actions()[0]->style(), AlertActionStyle::Cancel);
    EXPECT_EQ(alert->actions()[1]->title(), "好的");
    ASSERT_TRUE(uit::tapAlertAction("算了"));
    advance(1);
    // The same alert without a cancel block. Tapping cancel only closes it, so calls holds just
    // the first "cancel".
    AlertViewTool::showAlertView(*root, "标题", "消息", "算了", "好的", [&] { calls.push_back("confirm"); });
    advance(1);
    ASSERT_TRUE(uit::tapAlertAction("算了"));
    advance(1);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"}) << "no cancel block: the alert just closes";

    std::string typed;
    // The text-input alert has one number-pad field. Confirm passes the field's text to the block.
    AlertViewTool::showTextInputAlertFrom(*root, "工号", "", "请输入", "", std::nullopt,
                                          [&](const std::string& text) { typed = text; });
    advance(1);
    alert = uit::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->actions()[0]->title(), "取消");
    EXPECT_EQ(alert->actions()[1]->title(), "确认");
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->keyboardType(), KeyboardType::NumberPad);
    alert->textFields()[0]->setText("12345");
    ASSERT_TRUE(uit::tapAlertAction("确认"));
    EXPECT_EQ(typed, "12345");

    advance(1);
    // The simple alert has a single acknowledge action.
    AlertViewTool::showSimpleAlertOnViewController(*root, "t", "m");
    advance(1);
    ASSERT_TRUE(uit::visibleAlert());
    EXPECT_EQ(uit::visibleAlert()->actions().front()->title(), "知道了");
}

} // namespace

namespace {

// Runs without the fixture so the test owns the ScopedAppEnvironment and can end it inside the
// block.
TEST(AlertLifetimeTest, AnAlertStillShownEndsWithTheEnvironment)
{
    // Nobody answers: the window and the alert hold each other until the environment ends, then both go
    // with the block (nothing of them outlives the application).
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watched = token;
    std::weak_ptr<KelvoAlertView_> alertWatched;
    {
        host::ScopedAppEnvironment env;
        auto alert = KelvoAlertView_::initWithTitle(std::string("提示"), "消息", std::string("取消"),
                                                    std::string("确认"), [token](long) {});
        // After this reset the block's capture is the token's only owner. `watched` expiring
        // therefore shows the block itself was destroyed.
        token.reset();
        alert->showKelvoAlertView();
        env.advance(host::Seconds(1));
        alertWatched = alert;
        alert.reset();
        // The alert and its window still hold each other here, because nobody tapped.
        EXPECT_FALSE(alertWatched.expired()) << "a shown alert is held by its window";
    }
    // Both checks run after env is destroyed at the closing brace.
    EXPECT_TRUE(alertWatched.expired()) << "the alert outlived its environment";
    EXPECT_TRUE(watched.expired()) << "the alert's block outlived its environment";
}

} // namespace
