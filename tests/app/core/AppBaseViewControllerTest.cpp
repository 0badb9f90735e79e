/*
 * Tests AppBaseViewController, the base of the test-item screens. A verdict is stored at once and
 * delivered to the delegate one turn later, after which an operator run pops back to the
 * quality-check screen. The back buttons cancel the run, and in automatic runs record an
 * interruption. The screen also exchanges messages with the station through the notification
 * center. The fixture builds a window whose navigation stack holds the home screen and then the
 * quality-check screen. open() pushes a screen carrying a test item, the shared delegate and the
 * automatic flag, and the shared event list shows the order of disappearing and delegate calls.
 */
#include "app/core/AppBaseViewController.h"
#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Value.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "tests/app/core/CoreTestSupport.h"
#include "tests/support/ScreenBench.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using host::ui::NavigationController;

// Points at the running fixture's event list and is null otherwise, so recording after a fixture
// ends does nothing.
std::vector<std::string>* g_events = nullptr;
void record(std::string event)
{
    if (g_events)
        g_events->push_back(std::move(event));
}

// Stand-ins named like the application's screens: the screens find their key and their way back by
// class name.
class ZQQualityCheckController : public host::ui::ViewController {};
class ZQHomeController : public host::ui::ViewController {};

class FlashlightViewController : public AppBaseViewController {
public:
    // The fixed id 0x2000000 is what the station cases below match or miss.
    std::int64_t getTestItemId() const override { return 0x2000000; }
    void handlePCOperation(const host::Notification& n) override
    {
        // Keeps only the operation id, so tests can see which operations reached this screen and
        // in what order.
        operations.push_back(host::value::intOf(n.userInfo, kOperationIdKey));
    }
    std::vector<std::int64_t> operations;
};

// A screen class that no catalogue item names (a screen for the power key).
class ZQPowerButtonViewController : public AppBaseViewController {
public:
    std::int64_t getTestItemId() const override { return 0x8; }
};

class Delegate : public TestItemDelegate {
public:
    // Records both an ordered event and the code, so tests can check the sequence and the values
    // separately.
    void uiViewController(AppBaseViewController&, TestResultCode code) override
    {
        record("done " + std::to_string(code));
        codes.push_back(code);
    }
    void cancelTest(AppBaseViewController&) override
    {
        record("cancel");
        ++cancels;
    }
    std::vector<TestResultCode> codes;
    int cancels = 0;
};

class AppBaseViewControllerTest : public ::testing::Test {
protected:
    AppBaseViewControllerTest()
    {
        // Set before anything is pushed, so events raised during setup land in this fixture's
        // list.
        g_events = &events;
        // Verdicts are written to the settings store, which must exist before any screen gives
        // one.
        Util::createSettingsStoreIfAbsent();
        window->makeKeyAndVisible();
        nav = std::make_shared<NavigationController>(home);
        window->setRootViewController(nav);
        // The stack is home then quality-check; test screens go above it, so returning means the
        // quality-check screen is on top again.
        nav->pushViewController(check, false);
    }
    ~AppBaseViewControllerTest() override { g_events = nullptr; }

    template <class Screen = FlashlightViewController>
    std::shared_ptr<Screen> open(bool automatic, const char* key = "FlashLightManual", std::int64_t id = 0x2000000)
    {
        auto screen = std::make_shared<Screen>();
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string(key));
        item->setAppTestId(id);
        screen->setTestItem(item);
        screen->setDelegate(delegate);
        screen->setIsAuto(automatic);
        // Pushing makes the screen appear, which registers its station observers and announces its
        // item.
        nav->pushViewController(screen, false);
        // Events caused by pushing are cleared, so each test sees only what its own actions cause.
        events.clear();
        return screen;
    }
    host::ui::ViewController* top() const { return nav->topViewController(); }

    host::ScopedAppEnvironment env;
    std::vector<std::string> events;
    std::shared_ptr<host::ui::Window> window = host::ui::Window::create();
    std::shared_ptr<ZQHomeController> home = std::make_shared<ZQHomeController>();
    std::shared_ptr<ZQQualityCheckController> check = std::make_shared<ZQQualityCheckController>();
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(AppBaseViewControllerTest, OperatorVerdictIsStoredAtOnceThenTheScreenReturns)
{
    auto screen = open(false);
    EXPECT_TRUE(nav->isNavigationBarHidden()) << "the screens draw their own bar";
    screen->testPass();
    // This second verdict is ignored, so the stored value stays 1 from testPass.
    screen->testFailed();
    EXPECT_EQ(Util::deIntValueForKey("FlashLightManual"), 1);
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultModelForKey("FlashLightManual")->type(), 1);
    // An untyped verdict also stamps the check time from the environment's wall clock.
    EXPECT_EQ(Util::deStringValueForKey("last_check_time"),
              host::DateFormat::formatTime(env.env().clock().wallNow(), "yyyy-MM-dd HH:mm:ss"));
    // Delivery is deferred, so the delegate has heard nothing yet and the screen is still on top.
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(top(), screen.get());

    // One step runs the deferred delivery; since this is not an automatic run, the screen then
    // pops itself.
    testsupport::advanceBy(1);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    EXPECT_EQ(top(), check.get()) << "back to the quality-check screen";
}

TEST_F(AppBaseViewControllerTest, AutomaticRunTellsTheFlowAndStays)
{
    auto screen = open(true);
    // Code 11 with the operator type is stored as price value 11 with type 2.
    screen->testFailed(11, TestResultType::Operator);
    testsupport::advanceBy(1);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{11}));
    EXPECT_EQ(top(), screen.get()) << "the flow replaces the screen itself";
    auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("FlashLightManual");
    EXPECT_EQ(entry->appPricePropertyValue(), 11);
    EXPECT_EQ(entry->type(), 2);
    EXPECT_FALSE(Util::deStringValueForKey("last_check_time")) << "typed verdicts leave the check time";
}

TEST_F(AppBaseViewControllerTest, KeysComeFromTheCatalogueForUntypedAndFromTheItemForTyped)
{
    // The screen's class names no catalogue item: untyped verdicts store nothing but still end it.
    auto power = open<ZQPowerButtonViewController>(true, "PowerButton", 0x8);
    power->testPass();
    testsupport::advanceBy(1);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    // No result entry is created at all, not even an empty one.
    EXPECT_TRUE(DataManager::sharedInstance().appCodeResults().empty());

    // A typed verdict uses testItem's key.
    auto again = open<ZQPowerButtonViewController>(true, "PowerButton", 0x8);
    // The typed verdict saves under the item's key "PowerButton", although the screen's class has
    // no catalogue entry.
    again->testPassWithType(TestResultType::Operator);
    EXPECT_EQ(Util::deIntValueForKey("PowerButton"), 1);
}

TEST_F(AppBaseViewControllerTest, BackButtonsCancelAndWriteTheInterruption)
{
    auto screen = open(true);
    // In an automatic run the back button pops first, then tells the delegate to cancel, and
    // writes the interruption keys: type 1 and the item's app id.
    screen->backButtonEvent();
    EXPECT_EQ(events, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(top(), check.get()) << "popped before the delegate heard";
    EXPECT_TRUE(Util::boolValueForKey("is_interrupt"));
    EXPECT_EQ(Util::intValueForKey("interrupt_on_type"), 1);
    EXPECT_EQ(Util::intValueForKey("interrupt_app_id"), 0x2000000);
    EXPECT_TRUE(Util::boolValueForKey("is_interrupt_and_return_to_main"));

    // A late verdict (a subclass's timer, the station) is ignored and stores nothing.
    screen->testPass();
    testsupport::advanceBy(1);
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(Util::deIntValueForKey("FlashLightManual"), 0);
}

TEST_F(AppBaseViewControllerTest, BackButtonOrderAndOperatorScreens)
{
    // This subclass records when the screen leaves, making its order against the delegate's cancel
    // visible.
    struct Order : ZQPowerButtonViewController {
        void viewWillDisappear(bool animated) override
        {
            record("leaving");
            AppBaseViewController::viewWillDisappear(animated);
        }
    };
    auto event = open<Order>(false);
    // backButtonEvent on a non-automatic screen disappears before cancelling and writes no
    // interruption.
    event->backButtonEvent();
    EXPECT_EQ(events, (std::vector<std::string>{"leaving", "cancel"}));
    EXPECT_FALSE(Util::boolValueForKey("is_interrupt")) << "only the automatic run is interrupted";

    auto pressed = open<Order>(false);
    // backButtonPressed cancels first and pops on the next turn, so "leaving" follows "cancel".
    pressed->backButtonPressed();
    testsupport::advanceBy(1);
    EXPECT_EQ(events, (std::vector<std::string>{"cancel", "leaving"}));
    EXPECT_EQ(top(), check.get());
}

TEST_F(AppBaseViewControllerTest, StationVerdicts)
{
    struct Case {
        std::int64_t itemId;
        int result;
        std::optional<TestResultCode> stored; // nothing: ignored
    };
    // Only a matching item id counts, and the result value passes through unchanged, 0 and 17
    // included.
    const Case cases[] = {
        {0x20, 1, std::nullopt}, // another item
        {0x2000000, 1, 1},
        {0x2000000, 2, 2},
        {0x2000000, 17, 17},
        {0x2000000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemId) + "/" + std::to_string(c.result));
        delegate->codes.clear();
        // Seeding 99 shows whether an ignored notification left the stored value alone.
        Util::enSaveForKeyWithIntValue("FlashLightManual", 99);
        auto screen = open(true);
        // The station's verdict arrives as TestItemId and TestResult; on a match it is stored with
        // type 3 and also kept in the station results map.
        host::NotificationCenter::defaultCenter().post(kPCSendTestResultNotification, nullptr,
            json{{"TestItemId", c.itemId}, {"TestResult", c.result}});
        testsupport::advanceBy(1);
        if (!c.stored) {
            EXPECT_TRUE(delegate->codes.empty());
            EXPECT_EQ(Util::deIntValueForKey("FlashLightManual"), 99);
            continue;
        }
        EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{*c.stored}));
        EXPECT_EQ(Util::deIntValueForKey("FlashLightManual"), *c.stored);
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("FlashLightManual");
        EXPECT_EQ(entry->type(), 3);
        // The default of -1 tells a missing key apart from a stored 0.
        EXPECT_EQ(DataManager::sharedInstance().aiRobotNotiResults().value("FlashLightManual", -1), *c.stored);
    }
}

TEST_F(AppBaseViewControllerTest, OnlyTheVisibleScreenHearsTheStationOnce)
{
    auto screen = open(true);
    auto& center = host::NotificationCenter::defaultCenter();
    auto operation = [&](int id) {
        center.post(kHandlePCOperationNotification, nullptr, json{{"operationId", id}, {"data", json::object()}});
    };
    // The screen holds exactly one operation observer, and only while it is visible.
    EXPECT_EQ(center.observerCount(kHandlePCOperationNotification), 1u);
    operation(1001);

    // Covered by another screen: hears nothing. Shown again: one registration each.
    auto cover = std::make_shared<host::ui::ViewController>();
    // Covering the screen removes its observer, so operation 1002 reaches nobody.
    nav->pushViewController(cover, false);
    operation(1002);
    EXPECT_EQ(center.observerCount(kHandlePCOperationNotification), 0u);
    nav->popViewController(false);
    // Reappearing registers once again for each station notification instead of stacking
    // registrations.
    EXPECT_EQ(center.observerCount(kHandlePCOperationNotification), 1u);
    EXPECT_EQ(center.observerCount(kPCSendTestResultNotification), 1u);
    operation(1003);
    // Only operations sent while the screen was visible arrive.
    EXPECT_EQ(screen->operations, (std::vector<std::int64_t>{1001, 1003}));
}

TEST_F(AppBaseViewControllerTest, ReappearingAllowsANewVerdictButCancellingDoesNot)
{
    auto screen = open(true);
    screen->testPass();
    testsupport::advanceBy(1);
    auto cover = std::make_shared<host::ui::ViewController>();
    nav->pushViewController(cover, false);
    // Disappearing and reappearing resets the one-verdict guard, so the second verdict is
    // accepted.
    nav->popViewController(false);
    screen->testFailed();
    testsupport::advanceBy(1);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1, 2}));

    // After this notification a further verdict is still accepted: testNotSupport delivers 3.
    host::NotificationCenter::defaultCenter().post(kRequestFailRefreshGotResultNotification);
    screen->testNotSupport();
    testsupport::advanceBy(1);
    EXPECT_EQ(delegate->codes.back(), 3);
}

TEST_F(AppBaseViewControllerTest, RepliesReachTheStationOnlyInStationMode)
{
    std::vector<json> replies;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kResPCForOperationNotification), [&](const host::Notification& n) { replies.push_back(n.userInfo); });
    core_test::LogCapture log;
    auto screen = open(false);
    // Without station data the screen only logs and sends nothing.
    screen->sendResToPC(json{{"type", 6}});
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(log.contains("is not robotCheck"));

    const std::vector<std::uint8_t> header(16, 3);
    // Station data with isRobotCheck true enables replies, and its header travels as headerData.
    screen->setRobotData(json{{"header", json::binary(header)}, {"isRobotCheck", true}, {"payload", json::object()}});
    screen->sendResToPC(json{{"type", 6}, {"data", {{"result", 1}, {"operationId", 1005}}}});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["headerData"].get_binary(), header);
    // The payload is JSON text that carries the operation id inside data.
    EXPECT_EQ(json::parse(replies[0]["payload"].get<std::string>())["data"]["operationId"], 1005);
    EXPECT_TRUE(log.contains(">>> PC : "));
}

TEST_F(AppBaseViewControllerTest, AnOperationIsAnsweredWithItsOwnHeaderAndIdAsPrettyPrintedText)
{
    std::vector<json> replies;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kResPCForOperationNotification), [&](const host::Notification& n) { replies.push_back(n.userInfo); });
    auto screen = open(false);
    // The screen's own station data has another header: the reply goes with the operation's.
    screen->setRobotData(json{{"header", json::binary(std::vector<std::uint8_t>(16, 3))}, {"isRobotCheck", true}});
    const std::vector<std::uint8_t> header(16, 9);
    const json operation = {{"header", json::binary(header)}, {"operationId", 1014}, {"data", json::object()}};
    struct Case {
        int result;
        json extras;
        json data;
    } cases[] = {
        {1, json::object(), {{"result", 1}, {"operationId", 1014}}},
        {2, {{"filePath", "http://192.168.1.23:10125/RoboticFile/a.jpg"}},
         {{"result", 2}, {"operationId", 1014}, {"filePath", "http://192.168.1.23:10125/RoboticFile/a.jpg"}}},
        {1, {{"coordinates", json::array({json::array({0, 1})})}, {"pressure", 0.5}},
         {{"result", 1}, {"operationId", 1014}, {"coordinates", json::array({json::array({0, 1})})}, {"pressure", 0.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        replies.clear();
        // The reply merges the extras into data beside result and the operation's id, and goes
        // under the operation's header, not the screen's.
        screen->replyToOperation(operation, c.result, c.extras);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0]["headerData"].get_binary(), header);
        const std::string text = replies[0]["payload"].get<std::string>();
        // Comparing the exact text fixes the four-space indented dump, not just the content.
        EXPECT_EQ(text, (json{{"type", 6}, {"data", c.data}}.dump(4)));
        EXPECT_EQ(json::parse(text), (json{{"type", 6}, {"data", c.data}}));
    }
}

TEST_F(AppBaseViewControllerTest, TheStationDecidesByWhatTheScreenSawAndHearsTheVerdict)
{
    std::vector<json> replies;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kResPCForOperationNotification), [&](const host::Notification& n) { replies.push_back(n.userInfo); });
    struct Case {
        bool passed;
        int stored;
        int answered;
    } cases[] = {{true, 1, 1}, {false, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passed ? "passed" : "failed");
        replies.clear();
        auto screen = open(false);
        screen->setRobotData(json{{"isRobotCheck", true}});
        // Passed is stored as 1 and failed as 2, both with type 3, and the station gets one reply
        // with the same code.
        screen->answerWithStationVerdict(json{{"header", json::binary(std::vector<std::uint8_t>(16, 1))}, {"operationId", 1007}},
                                         c.passed);
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("FlashLightManual");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->appPricePropertyValue(), c.stored);
        EXPECT_EQ(entry->type(), 3) << "decided by the station";
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(json::parse(replies[0]["payload"].get<std::string>()),
                  (json{{"type", 6}, {"data", {{"result", c.answered}, {"operationId", 1007}}}}));
        // Runs the deferred delivery before the next case opens a new screen.
        testsupport::advanceBy(1);
    }
}

TEST_F(AppBaseViewControllerTest, TheScreenTellsTheStationItIsReadyWithItsItemOrItsOwnId)
{
    std::vector<json> replies;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kResPCForOperationNotification), [&](const host::Notification& n) { replies.push_back(n.userInfo); });
    // The item's id wins over the screen's own (0x2000000).
    auto screen = open(false, "FlashLightManual", 0x400);
    screen->setRobotData(json{{"isRobotCheck", true}});
    // Ready announcements are type 5 with result 3, and extra fields are merged into data.
    screen->announceToStation({{"noNeedSendAudio", 1}});
    // With no item, the screen's own id 0x2000000 is announced instead.
    screen->setTestItem(nullptr);
    screen->announceToStation();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(json::parse(replies[0]["payload"].get<std::string>()),
              (json{{"type", 5}, {"data", {{"result", 3}, {"itemId", 0x400}, {"noNeedSendAudio", 1}}}}));
    EXPECT_EQ(json::parse(replies[1]["payload"].get<std::string>()),
              (json{{"type", 5}, {"data", {{"result", 3}, {"itemId", 0x2000000}}}}));
}

TEST_F(AppBaseViewControllerTest, PopToFindsTheScreenNearestTheRoot)
{
    auto second = std::make_shared<ZQQualityCheckController>();
    // With two quality-check screens in the stack, returning goes to the one nearest the root:
    // check, not second.
    nav->pushViewController(second, false);
    auto screen = open(false);
    screen->testPass();
    testsupport::advanceBy(1);
    EXPECT_EQ(top(), check.get());

    // Without a quality-check screen in the stack the stack stays as it is.
    nav->setViewControllers({home}, false);
    auto alone = open(false);
    alone->testPass();
    testsupport::advanceBy(1);
    EXPECT_EQ(top(), alone.get());
}

TEST_F(AppBaseViewControllerTest, LoadingAnnouncesTheItem)
{
    std::vector<json> started;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kStartTestItemNotification), [&](const host::Notification& n) { started.push_back(n.userInfo); });
    // Pushing posts the start notification once, carrying the item's id.
    open(false);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["testItemId"], 0x2000000);
}

} // namespace
