// The telephony screen: the dial on an iPhone and the popup when the application is back, the popup
// at once on other devices, and the popup gone with the screen.
#include "ManualTestSupport.h"

#include "app/manualtests/TelephonyTestViewController.h"
#include "host/foundation/UserDefaults.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

// Fixture for the telephony screen, opened under result key Telephony with item id 0x10000.
class TelephonyTestViewControllerTest : public ManualTestBench {
protected:
    // Opens the screen and turns the run loop once before returning, so every test starts after
    // that turn.
    std::shared_ptr<TelephonyTestViewController> openTelephony()
    {
        auto screen = open<TelephonyTestViewController>("TelephonyTestViewController", "Telephony", 0x10000);
        turn();
        return screen;
    }
    // True only when a popup exists and is showing; the null check covers a screen that has made
    // no popup yet.
    static bool popupUp(const TelephonyTestViewController& s) { return s.mPopup() && s.mPopup()->isShowing(); }
};

TEST_F(TelephonyTestViewControllerTest, OnAnIPhoneThePopupComesOnceAfterTheCall)
{
    // Set before opening; the tap dials exactly this value.
    host::UserDefaults::standard().setString(TelephonyTestViewController::kTestNumberKey, "10010");
    auto& phone = host::device::Handset::current();
    auto screen = openTelephony();
    EXPECT_EQ(screen->navTitleLabel()->text(), "通话功能");
    {
        using namespace testsupport::picture;
        const auto shot = uit::screenshot();
        EXPECT_TRUE(host::ui::writePng(shot, renderDir() / "TelephonyTestViewController.png").ok());
        // Checks the rendered start button: a background near 0x5772FF, more than 100 inked pixels
        // of title, and a width of 375 - 30 = 345.
        EXPECT_TRUE(near(backgroundOf(shot, *screen->button()), 0x5772FF)) << "the start button";
        EXPECT_GT(inkIn(shot, *screen->button()), 100);
        EXPECT_DOUBLE_EQ(screen->button()->frame().width(), 375 - 30);
    }
    ASSERT_TRUE(uit::tap(*screen->button()));
    // The turn lets the dial reach the handset before dialledNumbers is read.
    turn();
    ASSERT_FALSE(phone.dialledNumbers().empty());
    EXPECT_EQ(phone.dialledNumbers().back(), "10010");
    EXPECT_FALSE(popupUp(*screen)) << "not during the call";
    // Once the call ends, the result popup is up 0.1 s later.
    phone.endCall();
    advance(0.1);
    ASSERT_TRUE(popupUp(*screen));
    EXPECT_TRUE(uit::findByText("能听到语音即为正常"));
    // Outside the card nothing happens.
    uit::tapAt({5, 5});
    EXPECT_TRUE(popupUp(*screen));
    // Dismissed without an answer; a later return to the active state must not show it again.
    screen->mPopup()->dismiss(false);
    phone.resignActive();
    phone.becomeActive();
    advance(0.1);
    EXPECT_FALSE(popupUp(*screen)) << "once only";
    // Shown directly to answer it; tapping 正常 closes it and stores (1, 2).
    screen->showSelectResultPopup();
    ASSERT_TRUE(uit::tapText("正常"));
    EXPECT_FALSE(popupUp(*screen));
    EXPECT_EQ(stored("Telephony"), (std::pair<std::int32_t, std::int64_t>{1, 2}));
    EXPECT_EQ(stored("Telephony").first, 1);
}

TEST_F(TelephonyTestViewControllerTest, TheNumberIsASettingForARealTestLine)
{
    host::UserDefaults::standard().setString(TelephonyTestViewController::kTestNumberKey, "10086");
    auto screen = openTelephony();
    ASSERT_TRUE(uit::tap(*screen->button()));
    EXPECT_EQ(host::device::Handset::current().dialledNumbers().back(), "10086");
}

TEST_F(TelephonyTestViewControllerTest, WithoutATestNumberTheScreenSaysSoAndDialsNothing)
{
    // An absent key and an empty string are handled the same: the hint, an error HUD, no dial and
    // no popup.
    for (const char* setting : {"absent", ""}) {
        SCOPED_TRACE(setting);
        if (std::string(setting) == "absent")
            host::UserDefaults::standard().removeObjectForKey(TelephonyTestViewController::kTestNumberKey);
        else
            host::UserDefaults::standard().setString(TelephonyTestViewController::kTestNumberKey, setting);
        auto& phone = host::device::Handset::current();
        auto screen = openTelephony();
        EXPECT_EQ(screen->hintLabel()->text(), "未设置测试号码，无法拨打电话");
        const std::string suffix = std::string(setting) == "absent" ? "" : "-empty";
        EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / ("TelephonyTestViewController-no-number" + suffix + ".png")).ok());
        ASSERT_TRUE(uit::tap(*screen->button()));
        turn();
        advance(0.5);
        EXPECT_TRUE(phone.dialledNumbers().empty()) << phone.dialledNumbers().back();
        EXPECT_EQ(uit::hudState().kind, host::ui::HUDKind::Error);
        EXPECT_EQ(uit::hudState().status, "未设置测试号码，无法拨打电话");
        EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / ("TelephonyTestViewController-no-number-tapped" + suffix + ".png")).ok());
        // With nothing dialled the popup is not due, so coming back to the active state shows
        // nothing.
        EXPECT_FALSE(screen->needShowPopup());
        phone.resignActive();
        phone.becomeActive();
        advance(3);
        EXPECT_FALSE(popupUp(*screen)) << "no call, no question about it";
        EXPECT_EQ(stored("Telephony").first, 0) << "nothing is judged";
        // Popping and turning between iterations closes the screen before the next one opens.
        nav->popToViewController(check.get(), false);
        turn();
    }
}

TEST_F(TelephonyTestViewControllerTest, OnAPadThePopupComesAtOnceAndAgainAfterTheBackground)
{
    // On the pad idiom the screen has another title, and the tap shows the popup at once without
    // dialling.
    applyHandset(json{{"identity", {{"idiom", "pad"}}}});
    auto& phone = host::device::Handset::current();
    auto screen = openTelephony();
    EXPECT_EQ(screen->navTitleLabel()->text(), "移动网络功能");
    ASSERT_TRUE(uit::tap(*screen->button()));
    EXPECT_TRUE(phone.dialledNumbers().empty());
    EXPECT_TRUE(popupUp(*screen));
    EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / "TelephonyTestViewController-popup.png").ok());
    // The popup stays due while it is up; a trip through the background shows it again and clears
    // the flag.
    EXPECT_TRUE(screen->needShowPopup());
    phone.enterBackground();
    phone.enterForeground();
    advance(0.1);
    EXPECT_TRUE(popupUp(*screen));
    EXPECT_FALSE(screen->needShowPopup()) << "shown again, then not due any more";
    ASSERT_TRUE(uit::tapText("异常"));
    EXPECT_EQ(stored("Telephony"), (std::pair<std::int32_t, std::int64_t>{2, 2}));
}

TEST_F(TelephonyTestViewControllerTest, LeavingTheScreenTakesThePopupAway)
{
    applyHandset(json{{"identity", {{"idiom", "pad"}}}});
    auto screen = openTelephony();
    ASSERT_TRUE(uit::tap(*screen->button()));
    ASSERT_TRUE(popupUp(*screen));
    // Popping the screen and turning once removes its popup.
    nav->popToViewController(check.get(), false);
    turn();
    EXPECT_FALSE(popupUp(*screen));
}

} // namespace
