/*
 * Tests the shared toast cards, timed toasts and the shared overlay (HUD), along with the
 * failure-code message table. Each test starts from SharedUITest's setup with a shown root view
 * controller. It moves time forward with advance(), then checks the active toasts, the HUD state
 * and view frames. The cases cover card layout per type, how long each toast is shown, the queue
 * switch, overlay settings that carry over from one call to the next, and the English text for a
 * changed language.
 */
#include "SharedUITestSupport.h"

#include "app/core/Util.h"
#include "app/sharedui/FailedToast.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ZQToast.h"
#include "host/ui/HUD.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Toast.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;

// SetUp shows root, so root->view() is already in the window when a test places toasts on it.
class ToastAndHudTest : public SharedUITest {
protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    void SetUp() override
    {
        SharedUITest::SetUp();
        show(root);
    }
    // Returns the text of the first Label found under the card, or an empty string when there is
    // none; the loop returns on its first pass.
    static std::string textIn(View& card)
    {
        for (auto* label : uit::findAll<Label>(&card))
            return label->text();
        return {};
    }
};

TEST_F(ToastAndHudTest, PassAndFailCards)
{
    struct Case {
        long type;
        std::optional<std::string> message;
        const char* icon;
        const char* text;
    };
    // Types 1 and 2 choose the normal or abnormal icon with a default text, and a given message
    // replaces that text. Type 5 yields only the styled card with no subviews, and its message is
    // dropped.
    const Case cases[] = {{1, std::nullopt, "item_normal", "功能正常"},
                          {2, std::nullopt, "item_abnormal", "功能异常"},
                          {1, std::string("音量键正常"), "item_normal", "音量键正常"},
                          {5, std::string("忽略"), nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto card = ZQToast::customViewWith(c.type, c.message);
        // Every type, including the bare card, shares this 120x108 frame and the same corner and
        // shadow style.
        EXPECT_EQ(card->frame(), Rect(0, 0, 120, 108));
        EXPECT_EQ(card->layer()->cornerRadius(), 5);
        EXPECT_EQ(card->layer()->shadowRadius(), 10);
        EXPECT_EQ(card->layer()->shadowOpacity(), 1.0);
        EXPECT_EQ(card->layer()->shadowColor(), Color::black().withAlpha(0.2));
        EXPECT_EQ(card->layer()->shadowOffset(), (Size{0, 0}));
        if (!c.icon) {
            EXPECT_TRUE(card->subviews().empty()) << "the bare card";
            continue;
        }
        auto* icon = uit::find<ImageView>(card.get());
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->frame(), Rect(41, 20, 40, 40));
        EXPECT_EQ(icon->image()->name(), c.icon);
        auto* label = uit::find<Label>(card.get());
        ASSERT_TRUE(label);
        // The label is centred across the card: 14 + 92 + 14 = 120.
        EXPECT_EQ(label->frame(), Rect(14, 70, 92, 18));
        EXPECT_EQ(label->text(), c.text);
    }
    // After the switch, the default pass text comes out in English; custom messages like the third
    // case are shown as given.
    ZQLanguageConfig::setUserLanguage("en");
    EXPECT_EQ(textIn(*ZQToast::customViewWith(1, std::nullopt)), "Working");
}

TEST_F(ToastAndHudTest, PassShowsCentredForHalfASecond)
{
    View& view = *root->view();
    ZQToast::showPassIn(view);
    auto active = Toast::activeToasts();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->center(), view.center());
    EXPECT_EQ(textIn(*active[0]), "功能正常");
    // Fading in, shown for the display time, fading out.
    advance(Toast::kFadeDuration + 0.5);
    // kFadeDuration + 0.5 covers the fade-in and the half-second hold, so the toast is still
    // listed but already fading toward alpha 0.
    EXPECT_EQ(Toast::activeToasts().size(), 1u);
    EXPECT_EQ(active[0]->alpha(), 0) << "fading out";
    advance(Toast::kFadeDuration + 0.01);
    EXPECT_TRUE(Toast::activeToasts().empty());

    // A fail toast with a time of 3 is still shown at fade + 2.9. Another 0.1 ends the hold, and
    // one more fade plus 0.01 removes it.
    ZQToast::showFailIn(view, 3);
    advance(Toast::kFadeDuration + 2.9);
    EXPECT_EQ(textIn(*Toast::activeToasts().at(0)), "功能异常");
    advance(0.1 + Toast::kFadeDuration + 0.01);
    EXPECT_TRUE(Toast::activeToasts().empty());
}

TEST_F(ToastAndHudTest, TypedToastSkipsTheQueueForGood)
{
    View& view = *root->view();
    // With queueing on, the fail toast waits behind the visible pass toast instead of showing.
    Toast::setQueueEnabled(true);
    ZQToast::showPassIn(view);
    ZQToast::showFailIn(view);
    EXPECT_EQ(Toast::queuedCount(), 1u) << "queued behind the first";
    // showToastWithType turns queueing off for good and shows at once. The toast already waiting
    // stays queued, and the two later pass toasts show directly, giving 4 active.
    ZQToast::showToastWithType(2, std::string("静音键异常"), view);
    EXPECT_FALSE(Toast::isQueueEnabled());
    auto active = Toast::activeToasts();
    ASSERT_EQ(active.size(), 2u) << "shown at once over the visible one";
    EXPECT_EQ(textIn(*active[1]), "静音键异常");
    const std::size_t waiting = Toast::queuedCount();
    ZQToast::showPassIn(view);
    ZQToast::showPassIn(view);
    EXPECT_EQ(Toast::queuedCount(), waiting) << "no toast is queued any more";
    EXPECT_EQ(Toast::activeToasts().size(), 4u);
}

TEST_F(ToastAndHudTest, OverlaySettingsStayForLaterOverlays)
{
    // The category call sets the dark style, the "error" image and a 2 s time on the shared HUD;
    // the overlay stays until just past 2 s.
    HUDCategory::showErrorWithStatus("访问服务器超时：(100003)", 2.0);
    auto state = uit::hudState();
    EXPECT_EQ(state.kind, HUDKind::Error);
    EXPECT_EQ(state.status, "访问服务器超时：(100003)");
    EXPECT_EQ(HUD::shared().style(), HUDStyle::Dark);
    ASSERT_TRUE(HUD::shared().errorImage());
    EXPECT_EQ(HUD::shared().errorImage()->name(), "error");
    EXPECT_EQ(HUD::shared().scheduledDuration(), 2.0);
    advance(1.99);
    EXPECT_TRUE(HUD::isVisible());
    advance(0.02);
    EXPECT_FALSE(HUD::isVisible());

    // A plain HUD call made afterwards still gets the error image, dark style and 2.0 s time, so
    // those settings persist on the shared HUD.
    HUD::showErrorWithStatus("plain");
    EXPECT_EQ(HUD::shared().image()->name(), "error");
    EXPECT_EQ(HUD::shared().style(), HUDStyle::Dark);
    EXPECT_EQ(HUD::shared().scheduledDuration(), 2.0);

    HUDCategory::showSuccessWithStatus("已保存", 0.8);
    EXPECT_EQ(uit::hudState().kind, HUDKind::Success);
    EXPECT_EQ(HUD::shared().image()->name(), "success");
    advance(0.81);
    EXPECT_FALSE(HUD::isVisible());
}

TEST_F(ToastAndHudTest, FailureCodeTexts)
{
    // Codes -1001, -1 and 100008 all map to this text followed by the code, whatever reason is
    // passed.
    const std::string noNetwork =
        "APP没有网络连接，请去[设置]->[Dorvane]，打开所有权限；或者[设置]->[蜂窝移动网络]->[Dorvane]打开网络权限";
    struct Case {
        std::int32_t code;
        std::optional<std::string_view> reason;
        std::string expected;
    };
    // A non-empty reason is used as "reason(code)" for codes without fixed text, and for 100003.
    // An empty or absent reason falls back to the error-number text (0 and 404). 100009 with a
    // reason shows the reason alone, without the code.
    const Case cases[] = {
        {901, "ignored", "手机系统时间不准确，请先去设置里面修改系统时间，修改正确后再回收。(901)"},
        {-1001, "any reason", noNetwork + "(-1001)"},
        {-1, std::nullopt, noNetwork + "(-1)"},
        {404, std::nullopt, "错误号：(404)"},
        {0, "", "错误号：(0)"},
        {99999, "原因", "原因(99999)"},
        {100002, std::nullopt, "网络或服务器错误：(100002)"},
        {100003, std::nullopt, "访问服务器超时：(100003)"},
        {100003, "服务器繁忙", "服务器繁忙(100003)"},
        {100004, std::nullopt, "服务器错误：(100004)"},
        {100005, std::nullopt, "错误信息，请重试：(100005)"},
        {100007, "r", "r(100007)"},
        {100008, "ignored", noNetwork + "(100008)"},
        {100009, "型号不支持", "型号不支持"},
        {100000, std::nullopt, "未知错误：(100000)"},
        {100001, std::nullopt, "未知错误：(100001)"},
        {100006, "x", "x(100006)"},
        {100013, std::nullopt, "未知错误：(100013)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(failedToastMessage(c.code, c.reason), c.expected);
    }
    // Without a reason, 100009 builds a two-line text from Util::platformIdentifierString() and
    // appends no code.
    const std::string model = "品牌：iPhone 型号：" + Util::platformIdentifierString() + " \n未匹配到型号，请联系管理员进行维护";
    EXPECT_EQ(failedToastMessage(100009, std::nullopt), model) << "two lines and no code";

    ZQLanguageConfig::setUserLanguage("en");
    // The error-number text stays untranslated in English, while the 100003 text is translated.
    EXPECT_EQ(failedToastMessage(404, std::nullopt), "错误号：(404)") << "shown as it stands in every language";
    EXPECT_EQ(failedToastMessage(100003, std::nullopt), "The server did not respond in time: (100003)");
}

TEST_F(ToastAndHudTest, FailedToastShowsTheErrorOverlayForTwoSeconds)
{
    // showFailedToast puts the code's text into the error overlay, which is gone after 2.01 s.
    showFailedToast(100003, std::nullopt);
    EXPECT_EQ(uit::hudState().kind, HUDKind::Error);
    EXPECT_EQ(uit::hudState().status, "访问服务器超时：(100003)");
    EXPECT_TRUE(uit::findByText("访问服务器超时：(100003)"));
    advance(2.01);
    EXPECT_FALSE(HUD::isVisible());
}

} // namespace
