/*
 * Tests the charger screen, opened by name with the key "USBCharge", on a simulated handset. A
 * charger that is already charging passes after about one and a half seconds. Otherwise the
 * operator's normal or abnormal button decides. In station mode the screen announces its item and
 * answers an operation, and a screen pushed over it stops the battery poll. The last two tests
 * check all three manual screens: the back button cancels each one and blocks later verdicts, and
 * each is made by name from the class registry.
 */
#include "ManualTestSupport.h"

#include "app/manualtests/ChargerTestViewController.h"
#include "app/manualtests/FlashlightViewController.h"
#include "app/manualtests/VibratorViewController.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

// The charger item's id: 0x40000 is 262144, the itemId the station announcement is expected to
// carry below.
constexpr std::int64_t kChargeId = 0x40000;

class ChargerTestViewControllerTest : public ManualTestBench {
protected:
    // Each call opens a fresh screen with the same key and id; `station` picks the station mode
    // the announcement test needs.
    std::shared_ptr<ChargerTestViewController> openCharger(bool station = false)
    {
        return open<ChargerTestViewController>("ChargerTestViewController", "USBCharge", kChargeId, station);
    }
};

TEST_F(ChargerTestViewControllerTest, AChargerAlreadyConnectedPassesAboutOneAndAHalfSecondsLater)
{
    // The handset charges before the screen opens, so the first poll already sees a charger.
    applyHandset({{"battery", {{"state", "charging"}, {"level", 0.5}}}});
    auto screen = openCharger();
    EXPECT_EQ(screen->navTitleLabel()->text(), "充电功能");
    EXPECT_EQ(screen->hintLabel()->text(), "请连接充电器");
    // At 1.4 s nothing is stored; the next 0.1 s reaches 1.5 s, where the pass is stored.
    advance(1.4);
    EXPECT_EQ(stored("USBCharge").first, 0);
    advance(0.1);
    EXPECT_EQ(stored("USBCharge"), std::make_pair(1, std::int64_t{1}));
    // The stored result reaches the delegate one second later, and the screen has popped back to
    // the check screen by then.
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(top(), check.get());
    EXPECT_FALSE(screen->chargerService()->isPolling()) << "leaving stops the poll";
    EXPECT_FALSE(host::device::Handset::current().batteryMonitoringEnabled());
}

TEST_F(ChargerTestViewControllerTest, TheOperatorsButtonsDecideWhenNoChargingIsSeen)
{
    // Normal stores a first code of 1 and abnormal 2; both store 2 as the second value, and the
    // delegate gets the first code.
    struct Case {
        bool normal;
        std::pair<std::int32_t, std::int64_t> stored;
    } cases[] = {{true, {1, 2}}, {false, {2, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normal ? "正常" : "异常");
        // The stored value, the DataManager result and the delegate's codes are reset so the
        // second case does not see the first one's verdict.
        delegate->codes.clear();
        Util::enSaveForKeyWithIntValue("USBCharge", 0);
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"USBCharge"});
        auto screen = openCharger();
        // Three seconds with no charger store nothing, so only the button can decide.
        advance(3);
        EXPECT_EQ(stored("USBCharge").first, 0);
        ASSERT_TRUE(uit::tap(c.normal ? *screen->normalButton() : *screen->button()));
        EXPECT_EQ(stored("USBCharge"), c.stored);
        // A charger connected now is seen but changes nothing.
        host::device::Handset::current().plugCharger();
        advance(3);
        EXPECT_EQ(stored("USBCharge"), c.stored);
        EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{c.stored.first});
        // Unplugged again so the next case opens with no charger.
        host::device::Handset::current().unplugCharger();
    }
}

TEST_F(ChargerTestViewControllerTest, ChargingAfterTheOperatorsAnswerInTheAutomaticRunIsIgnored)
{
    // The fifth argument is true here; with the operator's answer given first, a later charger
    // must not overwrite the stored {1, 2}.
    auto screen = open<ChargerTestViewController>("ChargerTestViewController", "USBCharge", kChargeId, false, true);
    ASSERT_TRUE(uit::tap(*screen->normalButton()));
    host::device::Handset::current().plugCharger();
    advance(3);
    EXPECT_EQ(stored("USBCharge"), std::make_pair(1, std::int64_t{2}));
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
}

TEST_F(ChargerTestViewControllerTest, StationAnnouncementAndOperations)
{
    // Created before the screen opens, so the announcement made on opening is captured as the
    // first reply.
    StationReplies replies;
    openCharger(true);
    ASSERT_EQ(replies.replies.size(), 1u);
    // Announcement of type 5 carrying the item id 262144 (kChargeId) and value 2.
    EXPECT_EQ(replies.replies[0].payload, (json{{"type", 5}, {"data", {{"itemId", 262144}, {"value", 2}}}}));
    EXPECT_EQ(replies.replies[0].header, kStationHeader);
    // Operation 1012 stores {2, 2} and is answered with a type 6 reply that echoes the operation
    // id under the header {7, 7}.
    operation(1012);
    EXPECT_EQ(stored("USBCharge"), std::make_pair(2, std::int64_t{2}));
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[1].payload, (json{{"type", 6}, {"data", {{"result", 2}, {"operationId", 1012}}}}));
    EXPECT_EQ(replies.replies[1].header, (std::vector<std::uint8_t>{7, 7}));
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
}

TEST_F(ChargerTestViewControllerTest, NoAnnouncementOutsideStationMode)
{
    StationReplies replies;
    openCharger();
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(ChargerTestViewControllerTest, APushedOverScreenStopsThePoll)
{
    auto screen = openCharger();
    ASSERT_TRUE(screen->chargerService()->isPolling());
    // A plain view controller pushed on top stops the poll, so a charger plugged in afterwards
    // stores nothing.
    nav->pushViewController(std::make_shared<host::ui::ViewController>(), false);
    EXPECT_FALSE(screen->chargerService()->isPolling());
    host::device::Handset::current().plugCharger();
    advance(3);
    EXPECT_EQ(stored("USBCharge").first, 0);
}

TEST_F(ChargerTestViewControllerTest, TheManualPassMarksTheReport)
{
    auto screen = openCharger();
    // The manual pass sets the user-selected flag and stores {1, 2}.
    screen->manualTestPassed();
    EXPECT_TRUE(Util::boolValueForKey(kUsbChargeSelectedByUserKey));
    EXPECT_EQ(stored("USBCharge"), std::make_pair(1, std::int64_t{2}));
    auto other = openCharger();
    // The flag is set by hand so the test can show that testPassed on another screen clears it.
    Util::saveForKeyWithBoolValue(kUsbChargeSelectedByUserKey, true);
    other->testPassed();
    EXPECT_FALSE(Util::boolValueForKey(kUsbChargeSelectedByUserKey));
}

TEST_F(ChargerTestViewControllerTest, RenderedPage)
{
    auto screen = openCharger();
    expectTestPagePicture(*screen, "ChargerTestViewController");
}

TEST_F(ChargerTestViewControllerTest, TheBackButtonCancelsEveryScreenAndLaterVerdictsStoreNothing)
{
    // The vibrator, flashlight and charger screens, each with its key and item id.
    struct Case {
        const char* className;
        const char* key;
        std::int64_t id;
    } cases[] = {{"VibratorViewController", "Vibrator", 1024},
                 {"FlashlightViewController", "FlashLightManual", 0x2000000},
                 {"ChargerTestViewController", "USBCharge", kChargeId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        // Cancels are reset for each case because the delegate is shared across the loop.
        delegate->cancels = 0;
        auto screen = open<AppTestViewController>(c.className, c.key, c.id, false, true);
        ASSERT_TRUE(uit::tap(*screen->leftBtn()));
        EXPECT_EQ(delegate->cancels, 1);
        EXPECT_EQ(top(), check.get());
        // Cancelling records the screen's item id under interrupt_app_id.
        EXPECT_EQ(Util::intValueForKey("interrupt_app_id"), c.id);
        host::device::Handset::current().plugCharger();
        // A charger, a pass and a station failure after the cancel must leave the stored pair at
        // {0, 0} and send the delegate no code.
        screen->testPass();
        screen->testFailedWithType(TestResultType::Station);
        advance(3);
        EXPECT_EQ(stored(c.key), std::make_pair(0, std::int64_t{0}));
        EXPECT_TRUE(delegate->codes.empty());
        host::device::Handset::current().unplugCharger();
    }
}

TEST_F(ChargerTestViewControllerTest, EveryScreenIsMadeByName)
{
    auto& registry = host::ClassRegistry::shared();
    // Each name must be registered as a "screen" and create a non-null AppTestViewController.
    for (const char* name : {"VibratorViewController", "FlashlightViewController", "ChargerTestViewController"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(registry.kindOf(name), "screen");
        EXPECT_TRUE(registry.create<AppTestViewController>(name));
    }
}

} // namespace
