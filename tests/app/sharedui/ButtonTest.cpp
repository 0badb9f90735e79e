/*
 * Presses each shared button type with simulated touches and checks the look that each touch phase
 * leaves behind: background, border and title colours, corner radius, fonts, label frames and how
 * a master-detail title splits. Before each test the fixture shows one root view controller. place
 * adds a button to that root's view and lays out the window, so frames and centres are final
 * before any touch. down, move, up and cancel each send a single touch with identifier 1, and
 * expectations read the button's state right after each call.
 */
#include "SharedUITestSupport.h"

#include "app/sharedui/CheckBoxButton.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/MasterDetailButton.h"
#include "app/sharedui/OutlineButton.h"
#include "app/sharedui/RoundedButton.h"
#include "app/sharedui/RoundedRectButton.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQButton.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;


class ButtonTest : public SharedUITest {
protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    // The base SetUp runs before root is shown, so the shared test state is ready before any
    // button is placed on the root.
    void SetUp() override
    {
        SharedUITest::SetUp();
        show(root);
    }
    // The default frame covers x 40–240 and y 200–250. Tests that place a second button pass a
    // lower frame so that a touch at one centre never lands on the other. layoutIfNeeded runs here
    // so that subviews such as titleLabel have frames before the expectations read them.
    void place(const std::shared_ptr<View>& view, Rect frame = {40, 200, 200, 50})
    {
        view->setFrame(frame);
        root->view()->addSubview(view);
        window->layoutIfNeeded();
    }
    // Converts the bounds centre to window coordinates with a nullptr target, since touches are
    // sent in window points. A 200×50 bounds has its centre at (100, 25) before the conversion.
    Point centreOf(View& view) { return view.convertPoint(view.bounds().center(), nullptr); }
    // Each press comes a second after the last, so that presses are not taken for a multi-tap.
    void down(Point p)
    {
        advance(1);
        Application::shared().sendTouches({{1, TouchPhase::Began, p}});
    }
    // Unlike down, move, up and cancel advance no time, so each one lands at the same moment as
    // the touch-down before it.
    void move(Point p) { Application::shared().sendTouches({{1, TouchPhase::Moved, p}}); }
    void up(Point p) { Application::shared().sendTouches({{1, TouchPhase::Ended, p}}); }
    void cancel(Point p) { Application::shared().sendTouches({{1, TouchPhase::Cancelled, p}}); }
};

TEST_F(ButtonTest, FilledButtonSwitchesColoursWhilePressed)
{
    // In the two-colour form, the first colour is the resting background and the second is shown
    // while pressed. The title is white and the corner radius is 5.
    auto button = ZQButton::initWithBgColor("10CE6F", "0DBA63");
    place(button);
    EXPECT_EQ(button->backgroundColor(), hexColor("10CE6F"));
    EXPECT_EQ(button->titleColor(), Color::white());
    EXPECT_EQ(button->layer()->cornerRadius(), 5);
    EXPECT_EQ(button->titleLabel()->font(), Font::named("PingFang SC Semibold", 18));

    const Point c = centreOf(*button);
    down(c);
    EXPECT_EQ(button->backgroundColor(), hexColor("0DBA63"));
    up(c);
    EXPECT_EQ(button->backgroundColor(), hexColor("10CE6F"));

    // Dragging out restores the look; a cancelled touch does not.
    down(c);
    // 200 points below the centre is far outside the 50-point-tall button, so the drag counts as
    // leaving it.
    move({c.x, c.y + 200});
    EXPECT_EQ(button->backgroundColor(), hexColor("10CE6F"));
    up({c.x, c.y + 200});
    down(c);
    cancel(c);
    EXPECT_EQ(button->backgroundColor(), hexColor("0DBA63"));
    // A full press and release after the cancel brings the resting colour back, so the stuck
    // pressed colour lasts only until the next ended touch.
    down(c);
    up(c);
    EXPECT_EQ(button->backgroundColor(), hexColor("10CE6F"));

    // The four-colour form adds title colours, resting first and then pressed. It is placed at y
    // 400, clear of the first button.
    auto titled = ZQButton::initWithBgColor("FFFFFF", "EEEEEE", "333333", "999999");
    place(titled, {40, 400, 200, 50});
    down(centreOf(*titled));
    EXPECT_EQ(titled->titleColor(), hexColor("999999"));
    up(centreOf(*titled));
    EXPECT_EQ(titled->titleColor(), hexColor("333333"));

    button->setBgColor(std::nullopt, std::string("FF0000"));
    EXPECT_EQ(button->backgroundColor(), hexColor("10CE6F")) << "no normal colour keeps the current background";
    down(c);
    EXPECT_EQ(button->backgroundColor(), Color::red()) << "the pressed colour from the next touch-down";
    up(c);
    // Unlike the pressed colour, which waits for the next touch-down, a new resting colour is
    // applied at once.
    button->setBgColor(std::string("0000FF"), std::nullopt);
    EXPECT_EQ(button->backgroundColor(), Color::blue());

    // initWithStatus keeps the status number unchanged and gives an unplaced system-type button
    // with a clear background.
    auto plain = ZQButton::initWithStatus(7);
    EXPECT_EQ(plain->buttonStatus(), 7);
    EXPECT_EQ(plain->buttonType(), ButtonType::System);
    EXPECT_EQ(plain->backgroundColor(), Color::clear());
}

TEST_F(ButtonTest, AssistButtonFadesAndCapitalises)
{
    // The expected font size below depends on this 414×896, scale-3 screen, so the screen must be
    // set before the button is made.
    testsupport::useScreen(414, 896, 3);
    auto button = ZQAssistButton::initWithTitle("retry", "5772FF");
    place(button);
    EXPECT_NEAR(button->label()->font().size, 17.664, 1e-9);
    EXPECT_EQ(button->label()->text(), "retry");
    // The label is inset 15 on each side and 8 top and bottom: 15 + 170 + 15 = 200 and 8 + 34 + 8
    // = 50.
    EXPECT_EQ(button->label()->frame(), Rect(15, 8, 170, 34));
    EXPECT_EQ(button->layer()->borderColor(), hexColor("5772FF"));
    const Point c = centreOf(*button);
    down(c);
    // While pressed, the border and the text both take the button colour at 0.3 alpha.
    EXPECT_EQ(button->layer()->borderColor(), hexColor("5772FF").withAlpha(0.3));
    EXPECT_EQ(button->label()->textColor(), hexColor("5772FF").withAlpha(0.3));
    cancel(c);
    EXPECT_EQ(button->layer()->borderColor(), hexColor("5772FF")) << "a cancelled touch restores the look";

    struct Case {
        const char* code;
        const char* made;
        const char* retitled;
    };
    // English and Arabic capitalise the title at creation and Simplified Chinese keeps it as
    // given. After setAssTitle, only English capitalises.
    const Case cases[] = {{"en", "RETRY", "AGAIN"}, {"ar", "RETRY", "again"}, {"zh-Hans", "retry", "again"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ZQLanguageConfig::setUserLanguage(c.code);
        // Made without a colour argument, the button reports the fixed default colorHex checked
        // below.
        auto b = ZQAssistButton::initWithTitle("retry");
        EXPECT_EQ(b->label()->text(), c.made);
        EXPECT_EQ(b->colorHex(), "454545");
        b->setAssTitle("again");
        EXPECT_EQ(b->label()->text(), c.retitled) << "setAssTitle capitalises only in English";
    }
}

TEST_F(ButtonTest, OutlineButtonsPressByHowTheyWereMade)
{
    // Made through the initOutlineButton factory, the pressed border and title use kPressedGreen
    // even though a touch-down colour was set.
    auto byClass = OutlineButton::initOutlineButton(Color::blue(), Color::black());
    byClass->setTouchDownBorderColor(Color::red());
    // Made with the constructor, the touch-down colour set next is used for both the pressed
    // border and the pressed title.
    auto byInstance = std::make_shared<OutlineButton>(Color::blue(), Color::black());
    byInstance->setTouchDownBorderColor(Color::red());
    // With no touch-down colour, the pressed border falls back to kPressedGreen and the title
    // keeps its resting colour.
    auto plain = std::make_shared<OutlineButton>(Color::blue(), Color::black());
    place(byClass, {20, 100, 100, 40});
    place(byInstance, {20, 200, 100, 40});
    place(plain, {20, 300, 100, 40});
    EXPECT_EQ(byClass->layer()->cornerRadius(), 7);
    EXPECT_EQ(byClass->backgroundColor(), Color::clear());

    down(centreOf(*byClass));
    EXPECT_EQ(byClass->layer()->borderColor(), OutlineButton::kPressedGreen) << "always green";
    EXPECT_EQ(byClass->titleColor(), OutlineButton::kPressedGreen);
    up(centreOf(*byClass));
    EXPECT_EQ(byClass->layer()->borderColor(), Color::blue());
    EXPECT_EQ(byClass->titleColor(), Color::black());

    down(centreOf(*byInstance));
    EXPECT_EQ(byInstance->layer()->borderColor(), Color::red());
    EXPECT_EQ(byInstance->titleColor(), Color::red());
    // (300, 600) is well outside the 100×40 button at y 200. Unlike the filled button, the outline
    // button keeps its pressed look after the drag.
    move({300, 600});
    EXPECT_EQ(byInstance->layer()->borderColor(), Color::red()) << "drag exit keeps the pressed look";
    up({300, 600});
    EXPECT_EQ(byInstance->layer()->borderColor(), Color::blue());

    down(centreOf(*plain));
    EXPECT_EQ(plain->layer()->borderColor(), OutlineButton::kPressedGreen);
    EXPECT_EQ(plain->titleColor(), Color::black()) << "without a touch-down colour the title stays";
    up(centreOf(*plain));

    // With no arguments the factory gives a default border colour. Given only a border colour, the
    // resting text colour defaults to black.
    EXPECT_EQ(OutlineButton::initOutlineButton()->mBorderColor(), hexColor("FF6969"));
    EXPECT_EQ(OutlineButton::initOutlineButton(Color::red())->mNormalTextColor(), Color::black());
}

TEST_F(ButtonTest, CheckBoxAndRoundedButtons)
{
    auto box = CheckBoxButton::initRoundedButton();
    place(box);
    EXPECT_EQ(box->layer()->borderColor(), hexColor("AEAEAE"));
    EXPECT_EQ(box->backgroundColor(), Color::white());
    // tap must report that the touch was delivered, otherwise the unchecked state checked below
    // would prove nothing.
    ASSERT_TRUE(uit::tap(*box));
    EXPECT_FALSE(box->isChecked()) << "tapping does not check it";
    down(centreOf(*box));
    EXPECT_EQ(box->layer()->borderColor(), OutlineButton::kPressedGreen);
    up(centreOf(*box));
    EXPECT_EQ(box->layer()->borderColor(), hexColor("AEAEAE"));
    box->setChecked(true);
    EXPECT_EQ(box->layer()->borderColor(), OutlineButton::kPressedGreen);
    EXPECT_EQ(box->titleColor(), OutlineButton::kPressedGreen);
    // setChecked(false) puts back the white background and black title, overwriting the yellow set
    // while the box was checked.
    box->setBackgroundColor(Color::yellow());
    box->setChecked(false);
    EXPECT_EQ(box->backgroundColor(), Color::white());
    EXPECT_EQ(box->titleColor(), Color::black());

    // Left unplaced, setBorderColor on this button changes the border and the background together.
    auto rect = RoundedRectButton::initButton();
    EXPECT_EQ(rect->backgroundColor(), OutlineButton::kPressedGreen);
    EXPECT_EQ(rect->titleColor(), Color::white());
    rect->setBorderColor(Color::red());
    EXPECT_EQ(rect->layer()->borderColor(), Color::red());
    EXPECT_EQ(rect->backgroundColor(), Color::red());

    auto rounded = RoundedButton::initRoundedButton();
    place(rounded, {20, 100, 300, 60});
    auto background = rounded->backgroundImage(ControlStates::Normal);
    ASSERT_TRUE(background);
    // The 300×60 frame sets the stretched background's point size, not the source picture's size.
    EXPECT_EQ(background->pointWidth(), 300) << "stretched to the button";
    EXPECT_EQ(background->pointHeight(), 60);
    EXPECT_EQ(rounded->titleColor(ControlStates::Highlighted), Color::red());
    // The caps keep the corner: the source's corner pixel and the stretched one agree.
    auto source = imageNamed("greenButton");
    EXPECT_EQ(background->pixel(0, 0), source->pixel(0, 0));
    EXPECT_EQ(background->pixel(background->width() - 1, background->height() - 1),
              source->pixel(source->width() - 1, source->height() - 1));
}

TEST_F(ButtonTest, MasterDetailSplitsItsTitle)
{
    struct Case {
        const char* text;
        const char* title;
        const char* detail;
        bool detailShown;
    };
    // Only a bracketed group, ASCII or full-width, that closes at the very end is split off into
    // the detail. An earlier group stays in the title, and an unclosed bracket or no bracket
    // leaves the detail empty and hidden.
    const Case cases[] = {
        {"屏幕(有划痕)", "屏幕", "(有划痕)", true},
        {"屏幕（有划痕）", "屏幕", "（有划痕）", true},
        {"屏幕(有划痕", "屏幕(有划痕", "", false},
        {"外壳（磨损）与(凹陷)", "外壳（磨损）与", "(凹陷)", true},
        {"无备注", "无备注", "", false},
        {"", "", "", false},
    };
    auto button = MasterDetailButton::initButton(Color::gray(), Color::black(), false);
    place(button, {20, 100, 300, 60});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        button->setTitle(std::string(c.text));
        EXPECT_EQ(button->titleLabel()->text(), c.title);
        EXPECT_EQ(button->detailLabel()->text(), c.detail);
        EXPECT_EQ(button->detailLabel()->isHidden(), !c.detailShown);
    }
    button->setTitle(std::nullopt);
    EXPECT_EQ(button->titleLabel()->text(), "");
    // Padding is fixed when the button is made and depends on the screen: 10 here, and 6 for a
    // button made after the 320×480 screen is set.
    EXPECT_EQ(button->padding(), 10);

    window->layoutIfNeeded();
    // A radius of 30 is half the 60-point height. The help image is 38×38, 5 points from the right
    // edge (x = 300 − 5 − 38 = 257) and vertically centred (y = (60 − 38) / 2 = 11).
    EXPECT_EQ(button->layer()->cornerRadius(), 30) << "pill-shaped";
    EXPECT_EQ(button->helpImage()->frame(), Rect(300 - 5 - 38, 11, 38, 38));

    // The first colour is the checked border and the second is the checked title text. They show
    // while the button is touched, give way to the resting gray after release, and return with
    // setChecked(true).
    button->setCheckedBorderColor(Color::red(), Color::blue());
    down(centreOf(*button));
    EXPECT_EQ(button->layer()->borderColor(), Color::red()) << "checked colours while touched";
    EXPECT_EQ(button->titleLabel()->textColor(), Color::blue());
    up(centreOf(*button));
    EXPECT_EQ(button->layer()->borderColor(), Color::gray());
    button->setChecked(true);
    EXPECT_EQ(button->layer()->borderColor(), Color::red());

    // With no name the picture is noImg. With this title, setImage ignores the name it is given
    // and picks the picture from the title.
    button->setImage(std::nullopt);
    EXPECT_EQ(button->helpImage()->image()->name(), "noImg");
    button->setTitle(std::string("屏幕主区域碎/裂"));
    button->setImage(std::string("anything"));
    EXPECT_EQ(button->helpImage()->image()->name(), "crushscreen_one_icon");

    testsupport::useScreen(320, 480);
    EXPECT_EQ(MasterDetailButton::initButton(Color::gray(), Color::black(), false)->padding(), 6);
}

TEST_F(ButtonTest, MasterDetailPictureLayout)
{
    auto button = MasterDetailButton::initButton(Color::gray(), Color::black(), true);
    // The true flag passed when the button is made, together with setIsExistImg(true), selects the
    // layout with a picture beside the title.
    button->setIsExistImg(true);
    button->setTitle(std::string("后壳(划痕)"));
    place(button, {20, 100, 300, 60});
    EXPECT_EQ(button->frame().height(), 60) << "the frame is the owner's";
    // The 78×71.5 picture sits at the 10-point padding and is centred vertically: (60 − 71.5) / 2
    // = −5.75, so it overhangs the 60-point frame by 5.75 at the top and bottom.
    EXPECT_EQ(button->helpImage()->frame(), Rect(10, 0, 78, 71.5).offsetBy(0, (60 - 71.5) / 2));
    EXPECT_EQ(button->titleLabel()->textAlignment(), TextAlignment::Left);
    // 98 = 10 padding + 78 picture + 10 gap. The title ends at 300 − 10 = 290.
    EXPECT_EQ(button->titleLabel()->frame().x(), 98) << "beside the picture";
    EXPECT_EQ(button->titleLabel()->frame().maxX(), 290);
}

TEST_F(ButtonTest, StaticImageAddress)
{
    // The name is percent-encoded into a file query parameter, with the space as %20 and the
    // ampersand as %26.
    EXPECT_TRUE(MasterDetailButton::staticImageURL("a b&c.png").ends_with("/image?file=a%20b%26c.png"));
    EXPECT_TRUE(MasterDetailButton::staticImageURL("x").starts_with("http://"));
    Image big(400, 300);
    Image square = MasterDetailButton::centreSquare(big);
    // A 400×300 picture gives a 206-point square, smaller than its 300-point short side.
    EXPECT_EQ(square.width(), 206);
    EXPECT_EQ(square.height(), 206);
}

} // namespace
