/*
 * Tests ZQAuthManager's permission counting, its single requests, the microphone→camera→location
 * request chain with its settings alerts, checkAuth's alert order and the local-network gateway
 * ping, all against the fake Handset::current(). setStates writes the three statuses and runs the
 * environment until idle. setHoldPrompts(true) keeps system prompts pending until answerPrompt is
 * called, and waitFor pumps the environment for up to 2 s while answers arrive from the system's
 * queue. By the cases' names, status 0 is not yet asked, 1 restricted, 2 denied, 3 granted
 * ("always" for location) and 4 location when in use.
 */
#include "app/shell/ZQAuthManager.h"

#include "app/core/CoreClasses.h"
#include "app/sharedui/SharedUIClasses.h"
#include "host/device/Handset.h"
#include "host/device/HandsetApplication.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/app/SeamFakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScreenBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

using host::device::Handset;
using host::device::PermissionKind;
namespace t = host::ui::testing;

class AuthManagerTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::unique_ptr<testsupport::SeamFakes> fakes = std::make_unique<testsupport::SeamFakes>();
    std::shared_ptr<host::ui::Window> window;

    // Each test registers the core and shared-UI classes and shows a navigation controller, so
    // alerts have a window to appear in.
    void SetUp() override
    {
        registerCoreClasses();
        registerSharedUIClasses();
        window = testsupport::showInWindow(
            std::make_shared<host::ui::NavigationController>(std::make_shared<host::ui::ViewController>()));
    }

    Handset& phone() { return Handset::current(); }

    void setStates(int camera, int microphone, int location)
    {
        phone().setPermissionStatus(PermissionKind::Camera, camera);
        phone().setPermissionStatus(PermissionKind::Microphone, microphone);
        phone().setLocationAuthorization(location);
        // Runs the environment until idle, so work queued by the changes is done before the
        // manager is queried.
        env.runUntilIdle();
    }

    std::string alertMessage()
    {
        auto* alert = t::visibleAlert();
        // An empty string means no alert is up, so cases compare against "" to assert that none
        // was shown.
        return alert ? alert->message() : std::string();
    }

    // Waits for the answers that come back from the system's queue.
    bool waitFor(const std::function<bool()>& pred) { return env.runUntil(pred, host::Seconds(2)); }
};

TEST_F(AuthManagerTest, CountsCameraMicrophoneAndLocationWhenInUseOnly)
{
    struct Case {
        int camera, microphone, location;
        int count;
    };
    // Location granted "always" (3) counts as missing: only "when in use" (4) is what the station needs.
    const Case cases[] = {{3, 3, 4, 0}, {3, 3, 3, 1}, {0, 0, 0, 3}, {2, 3, 4, 1}, {3, 1, 4, 1},
                          {3, 3, 2, 1}, {1, 2, 1, 3}, {3, 0, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.camera << "," << c.microphone << "," << c.location);
        setStates(c.camera, c.microphone, c.location);
        EXPECT_EQ(ZQAuthManager::sharedManager().unauthorizedCount(), c.count);
        EXPECT_EQ(ZQAuthManager::sharedManager().allAuthReady(), c.count == 0);
    }
}

TEST_F(AuthManagerTest, DecidedStatesAnswerAtOnceOnTheCallersThread)
{
    struct Case {
        int state;
        bool media;    // authMic: and authVideo:
        bool location; // authLocation:
    };
    // State 4 exists only for location, so that case sets camera 3, microphone 2 and location 4
    // and checks only the location answer. State 3 grants all, while 1 and 2 refuse.
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, true, true}, {4, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.state != 4)
            setStates(c.state, c.state, c.state);
        else
            setStates(3, 2, 4);
        std::optional<bool> mic, video, location;
        ZQAuthManager::authMic([&](bool granted) { mic = granted; });
        ZQAuthManager::authVideo([&](bool granted) { video = granted; });
        ZQAuthManager::authLocation([&](bool granted) { location = granted; });
        ASSERT_TRUE(mic && video && location) << "answered inside the call";
        if (c.state != 4) {
            EXPECT_EQ(*mic, c.media);
            EXPECT_EQ(*video, c.media);
        }
        EXPECT_EQ(*location, c.location);
        // Without a block nothing happens.
        ZQAuthManager::authMic(nullptr);
        ZQAuthManager::authVideo(nullptr);
        ZQAuthManager::authLocation(nullptr);
        EXPECT_TRUE(phone().promptOrder().empty());
    }
}

TEST_F(AuthManagerTest, UndeterminedStatesAskAndPassTheOperatorsAnswerOn)
{
    setStates(0, 0, 0);
    // Held prompts delay every answer until answerPrompt, so both callbacks must still be unset
    // here.
    phone().setHoldPrompts(true);
    std::atomic<int> micAnswer{-1};
    std::optional<bool> location;
    ZQAuthManager::authMic([&](bool granted) { micAnswer = granted ? 1 : 0; });
    ZQAuthManager::authLocation([&](bool granted) { location = granted; });
    env.runUntilIdle();
    EXPECT_EQ(micAnswer.load(), -1);
    EXPECT_FALSE(location) << "the report made when the delegate is set is passed over";
    ASSERT_TRUE(phone().answerPrompt(PermissionKind::Microphone, false));
    ASSERT_TRUE(waitFor([&] { return micAnswer.load() != -1; }));
    EXPECT_EQ(micAnswer.load(), 0);
    ASSERT_TRUE(phone().answerPrompt(PermissionKind::Location, true));
    ASSERT_TRUE(waitFor([&] { return location.has_value(); }));
    EXPECT_TRUE(*location);
    // Granting location through the prompt leaves it at when in use.
    EXPECT_EQ(phone().locationAuthorization(), host::device::kLocationAuthorizedWhenInUse);
    EXPECT_EQ(phone().promptOrder(), (std::vector<PermissionKind>{PermissionKind::Microphone, PermissionKind::Location}));
}

TEST_F(AuthManagerTest, TheChainAsksMicrophoneThenCameraThenLocationWithoutAlertsWhenAllowed)
{
    setStates(0, 0, 0);
    phone().setHoldPrompts(true);
    bool completed = false;
    // Each prompt is raised only after the previous one is answered, so the camera prompt is not
    // held until the microphone is answered.
    ZQAuthManager::sharedManager().requestAuthWithCompletion([&] { completed = true; });
    ASSERT_TRUE(phone().isPromptHeld(PermissionKind::Microphone));
    EXPECT_FALSE(phone().isPromptHeld(PermissionKind::Camera));
    ASSERT_TRUE(phone().answerPrompt(PermissionKind::Microphone, true));
    ASSERT_TRUE(waitFor([&] { return phone().isPromptHeld(PermissionKind::Camera); }));
    ASSERT_TRUE(phone().answerPrompt(PermissionKind::Camera, true));
    ASSERT_TRUE(waitFor([&] { return phone().isPromptHeld(PermissionKind::Location); }));
    ASSERT_TRUE(phone().answerPrompt(PermissionKind::Location, true));
    env.runUntilIdle();
    EXPECT_EQ(phone().promptOrder(),
              (std::vector<PermissionKind>{PermissionKind::Microphone, PermissionKind::Camera, PermissionKind::Location}));
    EXPECT_EQ(t::visibleAlert(), nullptr);
    EXPECT_EQ(ZQAuthManager::sharedManager().unauthorizedCount(), 0);
    EXPECT_NE(ZQAuthManager::sharedManager().manager(), nullptr);
    // The completion is kept, and no step calls it.
    EXPECT_TRUE(ZQAuthManager::sharedManager().complete());
    EXPECT_FALSE(completed);
}

TEST_F(AuthManagerTest, ARefusalShowsThatPermissionsAlertAndOpenGoesToTheSettings)
{
    struct Case {
        const char* name;
        int camera, microphone, location; // before the chain
        std::vector<std::pair<PermissionKind, bool>> answers;
        std::string alert;
        std::vector<PermissionKind> asked;
    };
    // A refused microphone or camera shows that permission's alert. A location already at 1 or 2
    // shows the location alert without a prompt. A decided microphone ends the chain at once, and
    // a decided camera ends it after the microphone.
    const std::vector<Case> cases = {
        {"microphone refused", 0, 0, 0, {{PermissionKind::Microphone, false}}, std::string(kAuthAlertMicrophone),
         {PermissionKind::Microphone}},
        {"camera refused", 0, 0, 0, {{PermissionKind::Microphone, true}, {PermissionKind::Camera, false}},
         std::string(kAuthAlertCamera), {PermissionKind::Microphone, PermissionKind::Camera}},
        {"location denied before", 0, 0, 2, {{PermissionKind::Microphone, true}, {PermissionKind::Camera, true}},
         std::string(kAuthAlertLocation), {PermissionKind::Microphone, PermissionKind::Camera}},
        {"location restricted before", 0, 0, 1, {{PermissionKind::Microphone, true}, {PermissionKind::Camera, true}},
         std::string(kAuthAlertLocation), {PermissionKind::Microphone, PermissionKind::Camera}},
        // A decided microphone ends the chain silently, whatever else is missing.
        {"microphone denied before", 0, 2, 0, {}, "", {}},
        {"microphone granted before", 0, 3, 0, {}, "", {}},
        // A decided camera ends it after the microphone.
        {"camera denied before", 2, 0, 0, {{PermissionKind::Microphone, true}}, "", {PermissionKind::Microphone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setStates(c.camera, c.microphone, c.location);
        phone().setHoldPrompts(true);
        const auto promptsBefore = phone().promptOrder().size();
        const auto openedBefore = phone().openedURLs().size();
        ZQAuthManager::sharedManager().requestAuthWithCompletion(nullptr);
        for (const auto& [kind, granted] : c.answers) {
            // kind is captured by copy because a structured binding cannot be captured directly in
            // a C++17 lambda.
            ASSERT_TRUE(waitFor([&, kind = kind] { return phone().isPromptHeld(kind); }));
            ASSERT_TRUE(phone().answerPrompt(kind, granted));
        }
        // Waits up to 0.5 s for an alert without asserting, since some cases expect none.
        env.runUntil([] { return t::visibleAlert() != nullptr; }, host::Seconds(0.5));
        testsupport::advanceBy(0.5);
        auto order = phone().promptOrder();
        // Prompt order accumulates across cases, so only the entries after promptsBefore belong to
        // this case.
        EXPECT_EQ(std::vector<PermissionKind>(order.begin() + static_cast<long>(promptsBefore), order.end()), c.asked);
        EXPECT_EQ(alertMessage(), c.alert);
        if (!c.alert.empty()) {
            auto* alert = t::visibleAlert();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->alertTitle(), "");
            ASSERT_EQ(alert->actions().size(), 1u);
            EXPECT_EQ(alert->actions()[0]->title(), "开启");
            // One picture per alert of the chain.
            const std::string name = c.name;
            if (name == "microphone refused" || name == "camera refused" || name == "location denied before") {
                testsupport::advanceBy(0.5);
                // The text before the first space gives "microphone", "camera" or "location" for
                // the file name.
                const std::string kind = name.substr(0, name.find(' '));
                t::saveScreenshot(testsupport::shotsDirectory("shell") / ("auth_" + kind + "_alert.png"));
            }
            // The single "开启" action opens the settings URL, adding exactly one opened URL.
            ASSERT_TRUE(t::tapAlertAction("开启"));
            env.runUntilIdle();
            const auto opened = phone().openedURLs();
            ASSERT_EQ(opened.size(), openedBefore + 1);
            EXPECT_EQ(opened.back(), std::string(host::device::kOpenSettingsURLString));
        }
        // Releases held prompts and lets time pass, so nothing pending carries into the next case.
        phone().setHoldPrompts(false);
        testsupport::advanceBy(0.5);
    }
}

TEST_F(AuthManagerTest, CheckAuthShowsTheFirstMissingPermissionInCameraMicrophoneLocationOrder)
{
    struct Case {
        int camera, microphone, location;
        std::string alert;
    };
    // checkAuth alerts on the first missing permission in camera, microphone, location order, and
    // returns true only when none is missing. For example, {3,0,2} alerts on the microphone even
    // though location is denied.
    const Case cases[] = {{2, 2, 2, std::string(kAuthAlertCamera)},
                          {3, 0, 2, std::string(kAuthAlertMicrophone)},
                          {3, 3, 3, std::string(kAuthAlertLocation)},
                          {3, 3, 4, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        setStates(c.camera, c.microphone, c.location);
        EXPECT_EQ(ZQAuthManager::sharedManager().checkAuth(), c.alert.empty());
        testsupport::advanceBy(0.5);
        EXPECT_EQ(alertMessage(), c.alert);
        if (t::visibleAlert())
            t::tapAlertAction("开启");
        testsupport::advanceBy(0.5);
    }
}

TEST_F(AuthManagerTest, LocalNetworkStepPingsTheGatewayAndLogsOnlyAReturnedEcho)
{
    // The default phone: Wi-Fi address 192.168.1.23, gateway 192.168.1.1 answering.
    struct Case {
        const char* name;
        const char* patch;
        const char* gatewayLine;
        int prompts;   // local-network prompts the step raised
        bool success;  // the echo came back
        bool timedOut; // the helper gave up after its 2 s
    };
    // Status 0 with an answer raises one prompt and answers it. Statuses 2 and 3 are decided and
    // raise none. A null gateway skips the ping and logs "(null)".
    const Case cases[] = {
        {"fresh phone, the operator allows", R"({"permissions": {"localNetwork": {"status": 0, "answer": 3}}})",
         "Auth 当前网关:192.168.1.1", 1, true, false},
        {"fresh phone, the operator refuses", R"({"permissions": {"localNetwork": {"status": 0, "answer": 2}}})",
         "Auth 当前网关:192.168.1.1", 1, false, true},
        {"denied before", R"({"permissions": {"localNetwork": {"status": 2}}})", "Auth 当前网关:192.168.1.1", 0, false,
         true},
        {"granted before", R"({"permissions": {"localNetwork": {"status": 3}}})", "Auth 当前网关:192.168.1.1", 0, true,
         false},
        // Without a default route there is nobody to ping, and so no prompt.
        {"no gateway", R"({"permissions": {"localNetwork": {"status": 0, "answer": 3}}, "network": {"gateway": null}})",
         "Auth 当前网关:(null)", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Applies the JSON patch to the fake phone; a patch that fails to apply stops the test.
        ASSERT_TRUE(phone().apply(std::string_view(c.patch)).ok());
        const int promptsBefore = phone().promptCount(PermissionKind::LocalNetwork);
        testsupport::LogCapture log;
        ZQAuthManager::authLocalNetwork();
        // The echo's answer comes within its round trip; a silence ends at the helper's time-out.
        env.advance(host::Seconds(1));
        EXPECT_EQ(log.count("ping成功，当前连接IP地址：192.168.1.23, 网关：192.168.1.1"), c.success ? 1u : 0u)
            << log.text();
        env.advance(host::Seconds(1.5));
        env.runUntilIdle();
        EXPECT_EQ(log.count(c.gatewayLine), 1u) << log.text();
        EXPECT_EQ(log.count("ping成功"), c.success ? 1u : 0u) << log.text();
        EXPECT_EQ(log.count("ping失败，原因：超时； 当前连接IP地址：192.168.1.23, 网关：192.168.1.1"), c.timedOut ? 1u : 0u)
            << log.text();
        // Counts only the local-network prompts raised in this case, since the count accumulates
        // across cases.
        EXPECT_EQ(phone().promptCount(PermissionKind::LocalNetwork) - promptsBefore, c.prompts);
    }
}

} // namespace
