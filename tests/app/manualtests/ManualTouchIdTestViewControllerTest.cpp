// The enrolment screen: the settings address by system version, the popup once when the application
// is back, and its answers stored under the item's key.
#include "ManualTestSupport.h"

#include "app/manualtests/ManualTouchIdTestViewController.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

class ManualTouchIdTestViewControllerTest : public ManualTestBench {
protected:
    // Opens through the bench with key FaceId and item id 0x800000.
    std::shared_ptr<ManualTouchIdTestViewController> openScreen()
    {
        auto screen = open<ManualTouchIdTestViewController>("ManualTouchIdTestViewController", "FaceId", 0x800000);
        // One turn lets the screen finish appearing before a test reads its labels.
        turn();
        return screen;
    }
    // The popup counts as up only when it exists and is showing, because a dismissed popup may
    // still be held.
    static bool popupUp(const ManualTouchIdTestViewController& s) { return s.mPopup() && s.mPopup()->isShowing(); }
};

// Each system version maps to the address the settings button opens. 16.5 and 11.0 share the
// general page, 10.3 gets the passcode page under App-Prefs, and 9.3 gets the older prefs scheme.
TEST_F(ManualTouchIdTestViewControllerTest, TheSettingsAddressFollowsTheSystemVersion)
{
    struct Case {
        const char* version;
        const char* address;
    } cases[] = {{"16.5", "App-Prefs:root=General"}, {"11.0", "App-Prefs:root=General"},
                 {"10.3", "App-Prefs:root=TOUCHID_PASSCODE"}, {"9.3", "prefs:root=TOUCHID_PASSCODE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        applyHandset(json{{"identity", {{"systemVersion", c.version}}}});
        EXPECT_EQ(ManualTouchIdTestViewController::settingsAddress(), c.address);
    }
}

// The popup appears only after the handset returns from settings. Each answer is stored under
// FaceId, as (1, 1) for normal and (2, 1) for abnormal, and a later trip to the background and
// back brings no second popup.
TEST_F(ManualTouchIdTestViewControllerTest, ReturningFromTheSettingsShowsThePopupOnce)
{
    struct Case {
        const char* answer;
        std::pair<std::int32_t, std::int64_t> stored;
    } cases[] = {{"正常", {1, 1}}, {"异常", {2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto& phone = host::device::Handset::current();
        auto screen = openScreen();
        EXPECT_EQ(screen->topBar()->navTitleLabel()->text(), "面容识别功能");
        EXPECT_EQ(screen->hintLabel()->text(), "请先录入面容再验证");
        EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / "ManualTouchIdTestViewController.png").ok());
        ASSERT_TRUE(uit::tap(*screen->button()));
        // The handset's default version maps to the general settings page.
        EXPECT_EQ(phone.openedURLs().back(), "App-Prefs:root=General");
        EXPECT_FALSE(popupUp(*screen));
        phone.returnFromSettings();
        advance(0.1);
        ASSERT_TRUE(popupUp(*screen));
        EXPECT_TRUE(uit::findByText("面容录入是否正常"));
        EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / "ManualTouchIdTestViewController-popup.png").ok());
        ASSERT_TRUE(uit::tapText(c.answer));
        EXPECT_FALSE(popupUp(*screen));
        EXPECT_EQ(stored("FaceId"), c.stored);
        phone.enterBackground();
        phone.enterForeground();
        advance(0.1);
        EXPECT_FALSE(popupUp(*screen)) << "once only";
        // Two seconds let the screen end before the next case opens a fresh one.
        advance(2);
    }
}

// With no biometrics type and no context, the screen switches its title and hints to the
// fingerprint wording.
TEST_F(ManualTouchIdTestViewControllerTest, APhoneWithoutBiometricsGetsTheFingerprintTexts)
{
    applyHandset(json{{"biometrics", {{"type", "none"}, {"contextAvailable", false}}}});
    auto screen = openScreen();
    EXPECT_EQ(screen->topBar()->navTitleLabel()->text(), "指纹功能");
    EXPECT_EQ(screen->hintLabel()->text(), "请先设置指纹再验证");
    EXPECT_EQ(screen->hintDetailLabel()->text(), "请先到设置->Touch ID与密码 设置指纹");
}

} // namespace
