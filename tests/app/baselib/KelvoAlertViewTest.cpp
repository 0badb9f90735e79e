// The base library's card alert: its layout, the message's two forms, the countdown and the taps.
#include "BaselibTestSupport.h"

#include "app/baselib/KelvoAlertView.h"
#include "host/graphics/TextLayout.h"
#include "host/ui/ApplicationDelegate.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/TextView.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
using baselib_test::rgb;
namespace uit = host::ui::testing;

namespace {

// Supplies, through the application delegate, the window the alert attaches to; with no delegate
// the alert shows nothing (last test).
class WindowDelegate : public ApplicationDelegate {
public:
    std::shared_ptr<Window> w;
    const std::shared_ptr<Window>& window() const override { return w; }
};

class KelvoAlertViewTest : public baselib_test::ScreenTest {
protected:
    std::shared_ptr<WindowDelegate> delegate = std::make_shared<WindowDelegate>();
    std::vector<long> answers;

    // Shows a white screen first and then hands its window to the delegate, so alerts are drawn
    // over a known background.
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto screen = std::make_shared<ViewController>();
        show(screen);
        screen->view()->setBackgroundColor(Color::white());
        delegate->w = window;
        Application::shared().setDelegate(delegate);
    }

    // A handler that appends the tapped button's index to answers.
    KelvoAlertView::ActionHandle record()
    {
        return [this](long index) { answers.push_back(index); };
    }

    // The most lines of "第N行" whose height in the message font fits the label's limit.
    static int linesWithin(double limit)
    {
        // Starts at one line and counts up while one more line still fits the limit at a width of
        // 375 - 65. The result is the largest n whose n lines fit.
        int n = 1;
        while (TextLayout::size(lines(n + 1), Font::system(14), 375 - 65, 0).height <= limit)
            ++n;
        return n;
    }
    static std::string lines(int n)
    {
        std::string text;
        // Lines are joined by newlines with none at the end: lines(3) holds three lines and two
        // breaks.
        for (int i = 1; i <= n; ++i)
            text += (i > 1 ? "\n" : "") + std::string("第") + std::to_string(i) + "行";
        return text;
    }
};

TEST_F(KelvoAlertViewTest, CardGeometryWithOneAndTwoButtons)
{
    auto one = KelvoAlertView::alertWithContent("录音已保存", "知道了", record());
    one->alert();
    advance(1);
    EXPECT_EQ(one->frame(), window->bounds());
    Rect card = one->contentView()->frame();
    EXPECT_DOUBLE_EQ(card.width(), 310);
    // The card's least height is 24/35 of its width: 310 * 24 / 35 = 212.571.
    EXPECT_GE(card.height(), 310 * 24.0 / 35.0 - 1e-9);
    EXPECT_NEAR(card.height(), 212.571, 0.001) << "a short message leaves the card at its least height";
    // Centred across, and 30 points above the vertical centre: 333.5 - 30 = 303.5.
    EXPECT_NEAR(card.midY(), 667 / 2.0 - 30, 1e-9);
    EXPECT_NEAR(card.midX(), 375 / 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(one->confirm()->frame().width(), 310) << "one button spans the card";
    EXPECT_DOUBLE_EQ(one->confirm()->frame().maxY(), card.height()) << "the card ends with the buttons";
    EXPECT_EQ(one->cancel()->superview(), nullptr) << "no cancel button, no divider";
    EXPECT_EQ(one->confirm()->currentTitle(), "知道了");
    EXPECT_EQ(one->confirm()->currentTitleColor(), Color::fromRgb(0x597DFF));
    Image picture = render("alert_short");
    EXPECT_EQ(at(picture, 187, 300), rgb(0xFFFFFF)) << "the white card";
    // White under black at 0.4 alpha: 255 * 0.6 = 153 in each channel.
    EXPECT_EQ(at(picture, 10, 10), (Image::Rgba{153, 153, 153, 255})) << "white dimmed by black at 0.4";
    // The close takes up to 0.3 s, so the next alert starts after it.
    one->dissmis();
    advance(0.3);

    auto two = KelvoAlertView::alertWithTitle("播放方式", "请选择录音的播放方式", "扬声器", "听筒", record());
    two->alert();
    advance(1);
    Rect cancel = two->cancel()->frame();
    Rect confirm = two->confirm()->frame();
    // Two buttons share the 310 points, 155 each, at the card's two edges.
    EXPECT_DOUBLE_EQ(confirm.width(), 155);
    EXPECT_DOUBLE_EQ(confirm.maxX(), 310);
    EXPECT_DOUBLE_EQ(cancel.x(), 0);
    EXPECT_NEAR(cancel.width(), 155 - 0.5, 1e-9) << "the one-pixel divider between them";
    EXPECT_EQ(two->cancel()->currentTitleColor(), Color::fromRgb(0xF94646));
    EXPECT_EQ(two->alertTitle()->text(), "播放方式");
    render("alert_two_buttons");
}

TEST_F(KelvoAlertViewTest, MessageAtTheLimitStaysALabel)
{
    // The message's height limit: screen height less 400, that is 267 points.
    const double limit = 667 - 400;
    // n is the largest line count that fits the limit in the 14-point message font.
    const int n = linesWithin(limit);
    auto within = KelvoAlertView::alertWithContent(lines(n) + "<b>粗体</b>", "确定", record());
    // The bold markers add no height: the text measures as n lines, within the limit.
    ASSERT_LE(TextLayout::size(lines(n) + "<b>粗体</b>", Font::system(14), 310, 0).height, limit);
    within->alert();
    EXPECT_FALSE(within->showsTextView());
    EXPECT_EQ(within->alertContent()->text(), lines(n) + "<b>粗体</b>") << "tags shown as written";
    EXPECT_EQ(within->alertContent()->numberOfLines(), 0);
    within->dissmis();
    advance(0.3);

    // One line more exceeds the limit, so a scrolling text view exactly the limit's height
    // replaces the label.
    auto over = KelvoAlertView::alertWithContent(lines(n + 1), "确定", record());
    over->alert();
    EXPECT_TRUE(over->showsTextView());
    EXPECT_DOUBLE_EQ(over->alertContentTextView()->frame().height(), limit);
    EXPECT_TRUE(over->alertContentTextView()->showsVerticalScrollIndicator());
    advance(1);
    Image picture = render("alert_long");
    EXPECT_EQ(at(picture, 187, 140), rgb(0xFFFFFF)) << "the card reaches up for the tall text view";
}

TEST_F(KelvoAlertViewTest, LongHtmlIsReadAtSeventeenPoints)
{
    std::string html = "<p>请选择<b>播放方式</b>：</p>";
    // Thirty paragraphs make the text long enough to need the text view.
    for (int i = 0; i < 30; ++i)
        html += "<p>第" + std::to_string(i + 1) + "段说明文字，播放时请把手机放在耳边。</p>";
    auto alert = KelvoAlertView::alertWithContent(html, "扬声器", "听筒", record());
    alert->alert();
    ASSERT_TRUE(alert->showsTextView());
    const auto& text = alert->alertContentTextView()->attributedText();
    ASSERT_TRUE(text);
    // The p and b tags are removed and their text kept, so the first paragraph reads as plain
    // text.
    EXPECT_EQ(text->string().find("<p>"), std::string::npos) << "read as HTML";
    EXPECT_EQ(text->string().rfind("请选择播放方式：", 0), 0u);
    // Each run of the parsed text is set at 17 points.
    for (const auto& run : text->runs()) {
        ASSERT_TRUE(run.attributes.font);
        EXPECT_EQ(run.attributes.font->size, 17);
    }
    advance(1);
    render("alert_html");

    // Forty lines force the text view, but with no body, div or p tag the text is not read as
    // HTML.
    std::string literal = lines(40) + "<b>粗体</b>";
    auto plain = KelvoAlertView::alertWithContent(literal, "确定", record());
    plain->alert();
    ASSERT_TRUE(plain->showsTextView());
    EXPECT_EQ(plain->alertContentTextView()->attributedText()->string(), literal) << "no body, div or p: as written";
}

TEST_F(KelvoAlertViewTest, CountdownClosesWithoutAnAnswer)
{
    auto alert = KelvoAlertView::alertWithContent("正在播放", "取消", "确定", record());
    // The confirm title counts down once a second, 3 after one second and 0 after four; then the
    // alert closes itself.
    alert->alert(3.7);
    auto confirm = alert->confirm();
    EXPECT_EQ(confirm->currentTitle(), "确定");
    std::vector<std::string> titles;
    for (int second = 1; second <= 4; ++second) {
        advance(1);
        titles.push_back(confirm->currentTitle());
        if (second == 2) {
            // Passes when the tap is refused or reaches no handler.
            EXPECT_FALSE(uit::tap(*confirm) && !answers.empty()) << "confirm takes no touches";
            render("alert_countdown");
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"确定(3)", "确定(2)", "确定(1)", "确定(0)"}));
    EXPECT_TRUE(answers.empty());
    // 0.3 s after the 0 value the alert has removed itself.
    advance(0.3);
    EXPECT_EQ(alert->superview(), nullptr) << "closed after the last value";
    EXPECT_TRUE(answers.empty()) << "without calling the handler";
}

TEST_F(KelvoAlertViewTest, EachButtonAnswersOnce)
{
    struct Case {
        const char* name;
        bool useCancel;
        long expected;
    };
    // Cancel answers 0 and confirm answers 1.
    for (const Case& c : {Case{"cancel", true, 0}, Case{"confirm", false, 1}}) {
        SCOPED_TRACE(c.name);
        answers.clear();
        auto alert = KelvoAlertView::alertWithContent("请选择", "扬声器", "听筒", record());
        alert->alert();
        advance(1);
        auto button = c.useCancel ? alert->cancel() : alert->confirm();
        // Two quick taps, then a third 0.1 s into the close: only the first may reach the handler.
        uit::tap(*button);
        uit::tap(*button);
        advance(0.1);
        uit::tap(*button);
        EXPECT_EQ(answers, (std::vector<long>{c.expected})) << "a tap during the close does not answer again";
        advance(0.2);
        EXPECT_EQ(alert->superview(), nullptr) << "gone within 0.3 s";
    }
    // A null handler: the tap must still close the alert.
    auto silent = KelvoAlertView::alertWithContent("无回调", "好", nullptr);
    silent->alert();
    advance(1);
    uit::tap(*silent->confirm());
    advance(0.3);
    EXPECT_EQ(silent->superview(), nullptr) << "no handler: the tap only closes";
}

TEST_F(KelvoAlertViewTest, WithoutADelegateWindowNothingIsShown)
{
    // Without a delegate there is no window to attach to, so alert() must add nothing.
    Application::shared().setDelegate(nullptr);
    auto alert = KelvoAlertView::alertWithContent("无处显示", "好", record());
    alert->alert();
    EXPECT_EQ(alert->superview(), nullptr);
}

} // namespace
