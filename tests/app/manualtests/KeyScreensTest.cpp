/*
 * Drives the key screens on a simulated handset. The side-key screen builds its rows from the
 * stored SideKeyTestItems list, or from the item's own four keys when that list is empty. Volume
 * keys pass from volume reports once they are watched, and the mute switch is counted through
 * MuteChecker's sound timings. Locking passes the power key, and a row's abnormal fails the item
 * and marks the keys not yet passed as normal. The home-key and power-key screens pass by
 * screenshot or fail on abnormal, and leaving the power screen records its id.
 */
#include "ManualTestSupport.h"

#include "app/manualtests/ZQHomeButtonTestController.h"
#include "app/manualtests/ZQPowerBtnTestController.h"
#include "app/manualtests/ZQSideKeyAutoTestViewController.h"
#include "host/device/NotifyCenter.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/HandsetScreenProvider.h"

#include <map>

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

class KeyScreensTest : public ManualTestBench {
protected:
    host::device::Handset& phone() { return host::device::Handset::current(); }
    std::shared_ptr<ZQSideKeyAutoTestViewController> openSideKeys()
    {
        // Opens the side-key screen for the item "AutoSidekeys" with id 23 and turns once so its
        // rows are built.
        auto screen = open<ZQSideKeyAutoTestViewController>("ZQSideKeyAutoTestViewController", "AutoSidekeys", 23);
        turn();
        return screen;
    }
    // Stores the key list as an array of {code, name} objects under SideKeyTestItems, which the
    // side-key screen reads when it opens.
    static void storeKeyList(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        json list = json::array();
        for (const auto& [code, name] : keys)
            list.push_back({{"code", code}, {"name", name}});
        Util::enSaveForKeyWithArray("SideKeyTestItems", list);
    }
    // Reads a key's stored state: the tests expect 0 before it passes, 1 once it passes and 2
    // after abnormal.
    static int key(const std::string& code) { return Util::deIntValueForKey(code); }
    void useTouchIdPhoneWithHomeKey()
    {
        // A Touch ID handset at 375 x 667 points and scale 2, the handset the home-key hint is
        // expected on.
        applyHandset({{"biometrics", {{"type", "touchID"}}}, {"screen", {{"points", {375, 667}}, {"scale", 2}}}});
    }
};

// ---- Side keys ----

TEST_F(KeyScreensTest, SideKeyRowsComeFromTheStoredListOrTheItemsOwnKeys)
{
    storeKeyList({{"VolumeUp", "音量+"}, {"PowerButton", "电源"}});
    auto screen = openSideKeys();
    // Two stored keys give two rows; the back button is hidden on this screen.
    ASSERT_EQ(screen->testArray().size(), 2u);
    EXPECT_EQ(screen->testArray()[1]->name(), "电源");
    EXPECT_TRUE(screen->leftBtn()->isHidden());
    nav->popToViewController(check.get(), false);

    // An empty list falls back to the four keys, the first being PowerButton, named 电源键.
    Util::enSaveForKeyWithArray("SideKeyTestItems", json::array());
    screen = openSideKeys();
    ASSERT_EQ(screen->testArray().size(), 4u) << "an empty list falls back to the item's four keys";
    EXPECT_EQ(screen->testArray()[0]->code(), "PowerButton");
    EXPECT_EQ(screen->testArray()[0]->name(), "电源键");
}

TEST_F(KeyScreensTest, VolumeReportsTellUpFromDown)
{
    struct Case {
        double pre, now;
        const char* passes;
    };
    // A rise passes up and a fall passes down. An unchanged report passes up at 1.0 and at 0.3,
    // and down at 0.0.
    for (const Case& c : {Case{0.5, 0.6, "VolumeUp"}, Case{0.5, 0.4, "VolumeDown"}, Case{1.0, 1.0, "VolumeUp"},
                          Case{0.0, 0.0, "VolumeDown"}, Case{0.3, 0.3, "VolumeUp"}}) {
        SCOPED_TRACE(testing::Message() << c.pre << " -> " << c.now);
        auto screen = openSideKeys();
        // The first report only sets the previous volume; both keys are reset after it so only the
        // second report is judged.
        screen->volumeReported(c.pre);
        for (const char* k : {"VolumeUp", "VolumeDown"})
            Util::enSaveForKeyWithIntValue(k, 0);
        screen->volumeReported(c.now);
        EXPECT_EQ(key("VolumeUp"), std::string(c.passes) == "VolumeUp" ? 1 : 0);
        EXPECT_EQ(key("VolumeDown"), std::string(c.passes) == "VolumeDown" ? 1 : 0);
        EXPECT_EQ(screen->preVolume(), c.now);
        nav->popToViewController(check.get(), false);
    }
}

TEST_F(KeyScreensTest, VolumeKeysPassOnceWatchedAlsoAtTheTopOfTheRange)
{
    storeKeyList({{"VolumeUp", "音量加键"}, {"VolumeDown", "音量减键"}});
    auto screen = openSideKeys();
    // Opening sets the output volume to 0.5.
    EXPECT_EQ(phone().outputVolume(), 0.5) << "the volume view's slider set it";
    phone().pressVolumeUp();
    advance(0.5);
    // Half a second after opening the keys are not yet watched, so the press counts for nothing;
    // by 1.1 s they are.
    EXPECT_EQ(key("VolumeUp"), 0) << "the volume keys are watched after one second";
    advance(0.6);
    ASSERT_TRUE(screen->isObservingVolume());
    phone().setOutputVolume(1.0);
    advance(0.1);
    // At 1.0 the press leaves the volume at 1.0, yet VolumeUp still passes.
    Util::enSaveForKeyWithIntValue("VolumeUp", 0);
    phone().pressVolumeUp();
    advance(0.1);
    EXPECT_EQ(phone().outputVolume(), 1.0);
    EXPECT_EQ(key("VolumeUp"), 1) << "a press at the top is reported unchanged";
    phone().pressVolumeDown();
    advance(0.1);
    EXPECT_EQ(key("VolumeDown"), 1);
    advance(0.3);
    // With both listed keys passed, the item stores {1, 1} within 0.3 s.
    EXPECT_EQ(stored("AutoSidekeys"), std::make_pair(1, std::int64_t{1}));
}

TEST_F(KeyScreensTest, LeavingWithinTheFirstSecondCancelsTheVolumeStart)
{
    auto screen = openSideKeys();
    // Leaving at 0.4 s, before the one-second start, means the volume is never watched.
    advance(0.4);
    nav->popToViewController(check.get(), false);
    advance(2);
    EXPECT_FALSE(screen->isObservingVolume());
    phone().pressVolumeUp();
    advance(0.2);
    EXPECT_EQ(key("VolumeUp"), 0);
}

TEST_F(KeyScreensTest, ABrokenKeyDoesNothing)
{
    // The handset ignores volume-up and the mute switch, so neither key can pass.
    applyHandset({{"keys", {{"broken", {"volumeUp", "mute"}}}}});
    storeKeyList({{"VolumeUp", "音量加键"}});
    openSideKeys();
    advance(1.2);
    phone().pressVolumeUp();
    phone().setMuteSwitch(true);
    advance(3);
    EXPECT_EQ(key("VolumeUp"), 0);
    EXPECT_FALSE(phone().muteSwitchOn());
}

TEST_F(KeyScreensTest, TheMuteSwitchCountsOnlyAfterTwoEqualReports)
{
    storeKeyList({{"VolumeMute", "静音键"}, {"VolumeUp", "音量加键"}});
    auto screen = openSideKeys();
    ASSERT_TRUE(screen->muteObserver());
    // The mute observer needs a loaded sound to time.
    ASSERT_NE(screen->muteObserver()->soundId(), MuteChecker::kNoSound);
    // Switched right after opening: the first report (muted) differs from the initial state but no
    // state was seen stable before, so it does not count.
    phone().setMuteSwitch(true);
    advance(6);
    EXPECT_EQ(key("VolumeMute"), 0);
    // Stable on mute now; switching back counts.
    phone().setMuteSwitch(false);
    advance(6);
    EXPECT_EQ(key("VolumeMute"), 1);
}

TEST_F(KeyScreensTest, MuteTimingsThatDisagreeReportNothing)
{
    std::vector<bool> reports;
    // The completion is called with the muted state only when the timed plays agree.
    auto checker = MuteChecker::initWithCompletionBlk([&](bool muted, double) { reports.push_back(muted); });
    ASSERT_NE(checker->soundId(), MuteChecker::kNoSound);
    // The first play runs 0.2 s (not muted); the second, after the switch, is cut off (muted). The
    // two disagree, so nothing is reported.
    checker->playMuteSound(); // 0.2 s: not muted
    advance(0.3);
    phone().setMuteSwitch(true);
    advance(0.1);
    checker->playMuteSound(); // cut off: muted
    advance(0.3);
    EXPECT_TRUE(reports.empty());
    // Two more muted plays agree: one report of true, and the stored timings are cleared.
    checker->playMuteSound();
    advance(0.3);
    checker->playMuteSound();
    advance(0.3);
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    EXPECT_TRUE(checker->checkIndexs().empty());
}

TEST_F(KeyScreensTest, LockingPassesThePowerKeyUnlockingDoesNot)
{
    storeKeyList({{"PowerButton", "电源键"}, {"VolumeUp", "音量加键"}});
    auto screen = openSideKeys();
    // Opening registers one device notification, and leaving must drop the count back to zero.
    EXPECT_EQ(host::device::NotifyCenter::shared().registrationCount(), 1u);
    phone().setLocked(true);
    advance(0.1);
    EXPECT_EQ(key("PowerButton"), 1);
    // Reset so the unlock can be shown to count for nothing.
    Util::enSaveForKeyWithIntValue("PowerButton", 0);
    phone().setLocked(false);
    advance(0.5);
    EXPECT_EQ(key("PowerButton"), 0) << "unlocking does not count";
    nav->popToViewController(check.get(), false);
    EXPECT_EQ(host::device::NotifyCenter::shared().registrationCount(), 0u) << "the registration is cancelled";
}

TEST_F(KeyScreensTest, ARowsAbnormalMarksTheUntestedKeysNormalAndFails)
{
    storeKeyList({{"PowerButton", "电源键"}, {"VolumeMute", "静音键"}, {"VolumeUp", "音量加键"}, {"VolumeDown", "音量减键"}});
    auto screen = openSideKeys();
    advance(1.2);
    phone().pressVolumeUp();
    advance(0.1);
    ASSERT_EQ(key("VolumeUp"), 1);
    // Laid out so every cell exists before the cells are collected.
    window->layoutIfNeeded();
    std::map<std::string, ZQSideKeyTestCell*> cells;
    for (auto* cell : uit::findAll<ZQSideKeyTestCell>(screen->tableView().get()))
        if (cell->model())
            cells[cell->model()->code().value_or("")] = cell;
    ASSERT_EQ(cells.size(), 4u);
    {
        const auto shot = uit::screenshot();
        EXPECT_TRUE(host::ui::writePng(shot, renderDir() / "side_keys.png").ok());
    }
    // The passed key shows item_normal; the untested power key shows no image yet.
    EXPECT_EQ(cells["VolumeUp"]->resultImageName(), "item_normal");
    EXPECT_EQ(cells["PowerButton"]->resultImageName(), "");
    // Abnormal on the power row stores 2 for it; within 0.3 s the other keys are stored as 1 and
    // the item stores {2, 2}.
    ASSERT_TRUE(uit::tap(*cells["PowerButton"]->abnormalBtn()));
    EXPECT_EQ(key("PowerButton"), 2);
    advance(0.3);
    EXPECT_EQ(key("VolumeMute"), 1);
    EXPECT_EQ(key("VolumeDown"), 1);
    EXPECT_EQ(key("VolumeUp"), 1);
    EXPECT_EQ(stored("AutoSidekeys"), std::make_pair(2, std::int64_t{2}));
    bool abnormalShown = false;
    for (auto* cell : uit::findAll<ZQSideKeyTestCell>(screen->tableView().get()))
        abnormalShown |= cell->model() && cell->model()->code() == "PowerButton" && cell->resultImageName() == "item_abnormal";
    EXPECT_TRUE(abnormalShown);
}

TEST_F(KeyScreensTest, ScreenshotsOfEightyKilobytesAreRecompressed)
{
    host::ui::Image picture(300, 300);
    // 81,920 bytes is 80 x 1,024: data below it is returned as is; at 81,920 it is re-encoded as
    // JPEG.
    for (std::size_t size : {std::size_t{81919}, std::size_t{81920}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> jpeg(size, 0xAB);
        auto out = ZQSideKeyAutoTestViewController::uploadData(jpeg, picture);
        if (size < 81920)
            EXPECT_EQ(out, jpeg);
        else {
            EXPECT_NE(out, jpeg);
            EXPECT_EQ(host::ui::imageDataFormat(out), host::ui::ImageDataFormat::Jpeg);
        }
    }
}

// ---- Home and power keys by screenshot ----

TEST_F(KeyScreensTest, AScreenshotPassesTheHomeKeyOnce)
{
    useTouchIdPhoneWithHomeKey();
    auto screen = open<ZQHomeButtonTestController>("ZQHomeButtonTestController", "HomeButton", 0x40000000);
    EXPECT_EQ(screen->hintLabel()->text(), "请按 电源键 + Home键 截图,\n系统会自动判断结果,\n如果按键后无反应, 请点击\"异常\"");
    expectTestPagePicture(*screen, "home_key");
    // Power and home together take a screenshot, not a lock; the pass is stored at once and
    // observation stops.
    phone().pressPowerAndHome();
    advance(0.05);
    EXPECT_FALSE(phone().isLocked()) << "the combination takes a screenshot instead";
    EXPECT_FALSE(screen->isObservingScreenshots());
    EXPECT_EQ(stored("HomeButton"), std::make_pair(1, std::int64_t{1})) << "stored at once";
    EXPECT_TRUE(delegate->codes.empty()) << "handed on after 0.1 s";
    // A second screenshot after the pass adds no second code.
    phone().takeScreenshot();
    advance(0.1);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    EXPECT_EQ(phone().screenshotCount(), 2);
}

TEST_F(KeyScreensTest, TheHomeKeysAbnormalFailsAfterAFifthOfASecond)
{
    auto screen = open<ZQHomeButtonTestController>("ZQHomeButtonTestController", "HomeButton", 0x40000000);
    // The default handset gets the power plus volume-up hint.
    EXPECT_EQ(screen->hintLabel()->text(), "请按 电源键 + 音量加键 截图,\n系统会自动判断结果,\n如果按键后无反应, 请点击\"异常\"")
        << "Face ID phone";
    ASSERT_TRUE(uit::tap(*screen->button()));
    EXPECT_EQ(toastCount(), 0u) << "no fail toast";
    // Abnormal stores {2, 2} at once with no toast; the code reaches the delegate after 0.1 s but
    // by 0.75 s, and a later screenshot changes nothing.
    EXPECT_EQ(stored("HomeButton"), std::make_pair(2, std::int64_t{2}));
    advance(0.1);
    EXPECT_TRUE(delegate->codes.empty());
    advance(0.15);
    phone().takeScreenshot();
    advance(0.5);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{2}));
}

TEST_F(KeyScreensTest, ThePowerKeysAbnormalBlamesTheHomeKeyOnlyWhereThereIsOne)
{
    struct Case {
        const char* name;
        json patch;
        int stored;
        bool volumeHint;
    };
    for (const Case& c :
         {Case{"1125x2436 mode", {{"screen", {{"points", {375, 812}}, {"scale", 3}, {"currentMode", {1125, 2436}}}}}, 1, true},
          Case{"Home key and Touch ID", {{"biometrics", {{"type", "touchID"}}}, {"screen", {{"points", {375, 667}}, {"scale", 2}}}}, 2, false},
          Case{"812 points long", {{"biometrics", {{"type", "touchID"}}}, {"screen", {{"points", {375, 812}}, {"scale", 2}, {"currentMode", {750, 1624}}}}}, 1, true}}) {
        SCOPED_TRACE(c.name);
        applyHandset(c.patch);
        // Installed after each patch so the screen reads the patched handset.
        host::ui::HandsetScreenProvider::install();
        // Reset so each case's stored HomeButton value comes from its own abnormal tap.
        Util::enSaveForKeyWithIntValue("HomeButton", 0);
        // No item names the power-key screen: whatever opens it gives it an item of its own.
        auto screen = open<ZQPowerBtnTestController>("ZQPowerBtnTestController", "PowerKeyScreen", 0x80000000LL);
        EXPECT_EQ(screen->hintLabel()->text().starts_with("请按 电源键 + 音量加键"), c.volumeHint);
        ASSERT_TRUE(uit::tap(*screen->button()));
        EXPECT_EQ(Util::deIntValueForKey("HomeButton"), c.stored);
        advance(1);
        nav->popToViewController(check.get(), false);
    }
}

TEST_F(KeyScreensTest, LeavingThePowerScreenRecordsItsIdAsTheSignBit)
{
    auto screen = open<ZQPowerBtnTestController>("ZQPowerBtnTestController", "HomeButton", 0x80000000LL, false, true);
    ASSERT_TRUE(uit::tap(*screen->leftBtn()));
    // The id 0x80000000 is read back as 2147483648.
    EXPECT_EQ(host::UserDefaults::standard().integerForKey("interrupt_app_id"), 2147483648LL);
}

} // namespace
