// The biometric screen: the platform's answer decides, the enrolment alert sends the operator to the
// settings, and a return to the foreground checks again only while the screen is in front.
#include "ManualTestSupport.h"

#include "app/manualtests/TouchIdTestViewController.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

// The item id handed to open() by every test in this file.
constexpr std::int64_t kBiometricId = 0x800000;

class TouchIdTestViewControllerTest : public ManualTestBench {
protected:
    // The key defaults to "FaceId", the key the stored verdict is read back under. One turn() runs
    // before the screen is returned, so the tests start after that turn.
    std::shared_ptr<TouchIdTestViewController> openBiometric(const std::string& key = "FaceId")
    {
        auto screen = open<TouchIdTestViewController>("TouchIdTestViewController", key, kBiometricId);
        turn();
        return screen;
    }
};

TEST_F(TouchIdTestViewControllerTest, ThePlatformsAnswerDecides)
{
    struct Case {
        const char* name;
        json biometrics;
        std::pair<std::int32_t, std::int64_t> stored; // {0, 0}: no verdict
    } cases[] = {
        {"face recognised", json{{"type", "faceID"}, {"canEvaluateError", nullptr}, {"evaluationError", nullptr}}, {1, 1}},
        {"wrong face", json{{"type", "faceID"}, {"canEvaluateError", nullptr}, {"evaluationError", -1}}, {2, 2}},
        {"no authentication context", json{{"type", "none"}, {"contextAvailable", false}}, {3, 1}},
        {"no passcode", json{{"type", "faceID"}, {"canEvaluateError", -5}}, {0, 0}},
    };
    // Each case sets the handset profile, opens a fresh screen, gives the evaluation 0.3 s, checks
    // it, then pops back to the check screen. That way the next case opens on the same stack.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json b = c.biometrics;
        // Only the "no authentication context" case names contextAvailable itself. Every other
        // case gets a context, so its outcome comes from the two error fields alone.
        if (!b.contains("contextAvailable"))
            b["contextAvailable"] = true;
        applyHandset(json{{"biometrics", b}});
        auto screen = openBiometric();
        testsupport::runFor(0.3);
        // The {0, 0} case stores nothing to compare. It is recognised instead by the passcode hint
        // and by the screen still being in front.
        if (c.stored.first == 0) {
            EXPECT_EQ(screen->hintLabel()->text(), "锁屏密码未设置，无法使用面容 ID");
            EXPECT_EQ(top(), screen.get());
        } else {
            EXPECT_EQ(stored("FaceId"), c.stored);
        }
        // Two seconds pass before the pop, so timers the verdict started fall due inside this case
        // and not in the next one.
        advance(2);
        nav->popToViewController(check.get(), false);
        turn();
    }
}

TEST_F(TouchIdTestViewControllerTest, TextsAndPictureFollowTheBiometricKind)
{
    struct Case {
        const char* type;
        const char* title;
        const char* hint;
    } cases[] = {{"faceID", "面容识别功能", "请用面容解锁"}, {"touchID", "指纹功能", "请用指纹解锁"}, {"none", "指纹功能", "请用指纹解锁"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // canEvaluateError is -6 in all three cases, so only the type varies. "none" gets the same
        // title and hint as "touchID".
        applyHandset(json{{"biometrics", {{"type", c.type}, {"contextAvailable", true}, {"canEvaluateError", -6}}}});
        auto screen = open<TouchIdTestViewController>("TouchIdTestViewController", "FaceId", kBiometricId);
        EXPECT_EQ(screen->navTitleLabel()->text(), c.title);
        EXPECT_EQ(screen->hintLabel()->text(), c.hint);
        // Only the faceID layout is compared with the reference picture.
        if (std::string(c.type) == "faceID")
            expectTestPagePicture(*screen, "TouchIdTestViewController");
        nav->popToViewController(check.get(), false);
        turn();
    }
}

TEST_F(TouchIdTestViewControllerTest, WithoutEnrolmentTheOperatorIsSentToTheSettingsAndTheCheckRunsOnReturn)
{
    // canEvaluateError -7 makes the screen raise the alert that leads to the settings. The alert's
    // confirm action opens the settings address checked below.
    applyHandset(json{{"biometrics", {{"type", "faceID"}, {"contextAvailable", true}, {"canEvaluateError", -7}}}});
    auto& phone = host::device::Handset::current();
    auto screen = openBiometric();
    testsupport::runFor(0.3);
    auto* alert = uit::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "请先到设置->面容 ID与密码 设置面容后重试");
    ASSERT_TRUE(uit::tapAlertAction("确定"));
    turn();
    ASSERT_FALSE(phone.openedURLs().empty());
    EXPECT_EQ(phone.openedURLs().back(), "App-Prefs:root=TOUCHID_PASSCODE");
    // The number of evaluation requests so far. The later check counts only those started by a
    // return to the foreground.
    const auto asked = phone.evaluationReasons().size();

    // Back without enrolling: the hint changes, no verdict.
    host::NotificationCenter::defaultCenter().post("shouldShowTouchIdView");
    testsupport::runFor(0.3);
    EXPECT_EQ(screen->hintLabel()->text(), "请先录入面容再验证");
    // A first element of 0 means no verdict is stored, so the hint changed without deciding the
    // item.
    EXPECT_EQ(stored("FaceId").first, 0);

    // Enrolled in the settings: the evaluation runs and passes.
    applyHandset(json{{"biometrics", {{"canEvaluateError", nullptr}}}});
    host::NotificationCenter::defaultCenter().post("shouldShowTouchIdView");
    testsupport::runFor(0.3);
    // The second return starts exactly one evaluation. It passes and stores {1, 1}.
    EXPECT_EQ(phone.evaluationReasons().size(), asked + 1);
    EXPECT_EQ(stored("FaceId"), (std::pair<std::int32_t, std::int64_t>{1, 1}));
}

TEST_F(TouchIdTestViewControllerTest, AReturnWhileAnotherScreenIsInFrontStartsNothing)
{
    applyHandset(json{{"biometrics", {{"type", "faceID"}, {"contextAvailable", true}, {"canEvaluateError", -7}}}});
    auto& phone = host::device::Handset::current();
    auto screen = openBiometric();
    testsupport::runFor(0.3);
    uit::tapAlertAction("确定");
    turn();
    applyHandset(json{{"biometrics", {{"canEvaluateError", nullptr}}}});
    auto other = std::make_shared<host::ui::ViewController>();
    // Another screen is pushed over the biometric one, so the notification arrives while the
    // biometric screen is not in front.
    nav->pushViewController(other, false);
    turn();
    const auto asked = phone.evaluationReasons().size();
    host::NotificationCenter::defaultCenter().post("shouldShowTouchIdView");
    testsupport::runFor(0.3);
    // No evaluation was requested and nothing was stored, even though enrolment is now in place.
    EXPECT_EQ(phone.evaluationReasons().size(), asked);
    EXPECT_EQ(stored("FaceId").first, 0);
}

TEST_F(TouchIdTestViewControllerTest, TheSettingsAddressFollowsTheSystemVersion)
{
    struct Case {
        const char* version;
        const char* address;
    } cases[] = {{"16.5", "App-Prefs:root=TOUCHID_PASSCODE"}, {"10.0", "App-Prefs:root=TOUCHID_PASSCODE"},
                 {"9.3", "prefs:root=TOUCHID_PASSCODE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Only the system version changes. From 10.0 on, including 16.5, the address starts with
        // App-Prefs; 9.3 gets the prefs form.
        applyHandset(json{{"identity", {{"systemVersion", c.version}}}});
        EXPECT_EQ(TouchIdTestViewController::settingsAddress(), c.address);
    }
}

} // namespace
