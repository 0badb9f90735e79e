/*
 * Exercises the home screen controller in several areas: the tile grid chosen by the two channel
 * switches, the station tile's availability check against faults injected on the stub server, the
 * ways the quality-check screen is opened (a tile, a notification or a station command), the
 * version check that reruns the launch chain, and the last-report row. Each test launches through
 * openHome, which writes the switches, runs the launch chain and casts the top controller. Loops
 * reset kIsInitDataLoadedKey to false before each relaunch.
 */
#include "ShellTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/qualitycheck/ZQQualityCheckController.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/ZQHomeController.h"
#include "app/shell/ZQHomeFunctionItemCell.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/ui/HUD.h"
#include "tests/support/BarcodeDecode.h"

namespace {

using nlohmann::json;
using shell_test::ShellTest;
using stub::Fault;
namespace t = host::ui::testing;

class HomeTest : public ShellTest {
protected:
    // Loads the data with the switches given, then shows a fresh home screen.
    ZQHomeController* openHome(std::vector<std::string> tarvo = {"0"}, std::vector<std::string> mirror = {"0"})
    {
        setSwitches(std::move(tarvo), std::move(mirror));
        launch();
        EXPECT_TRUE(runUntilLoaded());
        // Returns nullptr when the top controller is not a home screen.
        return dynamic_cast<ZQHomeController*>(t::topViewController());
    }

    // Item types in the view model's order; index 1 here is the same item as grid cell {0, 1} in
    // the status test.
    std::vector<std::int32_t> tileTypes(ZQHomeController& home)
    {
        std::vector<std::int32_t> types;
        for (const auto& item : home.viewModel()->functionItems())
            types.push_back(item->type);
        return types;
    }
};

TEST_F(HomeTest, TilesFollowTheChannelSwitches)
{
    struct Case {
        std::vector<std::string> tarvo, mirror;
        std::vector<std::int32_t> types;
    };
    // Type 1 is always first and type 3 is always present. The first switch adds type 2 (the
    // station tile) and the second adds type 4, which gives two, three or four tiles.
    const std::vector<Case> cases = {
        {{"0"}, {"0"}, {1, 3}},
        {{"0"}, {"1"}, {1, 3, 4}},
        {{"1"}, {"0"}, {1, 2, 3}},
        {{"1"}, {"1"}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.types));
        Util::saveForKeyWithBoolValue(kIsInitDataLoadedKey, false);
        auto* home = openHome(c.tarvo, c.mirror);
        ASSERT_NE(home, nullptr) << testing::PrintToString(stack());
        EXPECT_EQ(tileTypes(*home), c.types);
        EXPECT_EQ(home->viewModel()->functionItems().front()->title, "质量检测");
        // The grid: about one row for two tiles, two rows for more.
        auto frame = home->functionView()->frame();
        // The height is the width divided by a fixed ratio, and the ratio for more than two tiles
        // is half the other. For a 320-wide view that gives about 172.6 with two tiles and 345.2
        // with three or four.
        const double expected = frame.width() / (c.types.size() <= 2 ? 1.854054054054054 : 0.927027027027027);
        EXPECT_NEAR(frame.height(), expected, 0.01);
        if (c.types.size() == 4)
            shoot("home_four_tiles");
    }
}

TEST_F(HomeTest, StationTileStatusFollowsTheAvailabilityAnswer)
{
    struct Case {
        const char* name;
        Fault::Kind kind;
        json reply;
        std::int32_t status;
        std::string desc;
    };
    // Json faults answer HTTP 200 with the given body, and Status faults answer 503. Both
    // checkable false and a non-200 code inside the body give Unavailable; only the transport
    // failure gives NetworkFailed.
    const std::vector<Case> cases = {
        {"checkable", Fault::Kind::None, nullptr, HomeFunctionStatus::Available, ""},
        {"not checkable", Fault::Kind::Json, {{"code", 200}, {"data", {{"checkable", false}}}}, HomeFunctionStatus::Unavailable, "Tarvo不可用"},
        {"refused", Fault::Kind::Json, {{"code", 500}, {"reason", "x"}}, HomeFunctionStatus::Unavailable, "Tarvo不可用"},
        {"network", Fault::Kind::Status, nullptr, HomeFunctionStatus::NetworkFailed, "网络失败点击重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults left by the previous case are dropped, so the checkable case reaches the
        // unmodified stub answer.
        server->faults().clear();
        if (c.kind != Fault::Kind::None)
            addFault("GET", shell_test::kStationSupport, c.kind, c.kind == Fault::Kind::Json ? 200 : 503, c.reply);
        Util::saveForKeyWithBoolValue(kIsInitDataLoadedKey, false);
        auto* home = openHome({"1"}, {"0"});
        ASSERT_NE(home, nullptr);
        // Waits for the check to leave Checking, then idles and advances time so the cell has
        // redrawn its text and stopped its spinner.
        ASSERT_TRUE(env.runUntil([&] { return home->viewModel()->functionItems()[1]->status != HomeFunctionStatus::Checking; },
                                 host::Seconds(30)));
        env.runUntilIdle();
        testsupport::advanceBy(0.1);
        auto& tile = *home->viewModel()->functionItems()[1];
        EXPECT_EQ(tile.status, c.status);
        auto cell = std::dynamic_pointer_cast<ZQHomeFunctionItemCell>(home->functionView()->cellForItem({0, 1}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->desc().text(), c.desc);
        EXPECT_FALSE(cell->indicator().isAnimating());
        // With the faults cleared, a tap on the failed tile sets Checking synchronously, and the
        // retry then ends in Available.
        if (c.status == HomeFunctionStatus::NetworkFailed) {
            // A tap retries: the spinner shows again.
            server->faults().clear();
            home->didSelectItem(*home->functionView(), {0, 1});
            EXPECT_EQ(tile.status, HomeFunctionStatus::Checking);
            ASSERT_TRUE(env.runUntil([&] { return tile.status == HomeFunctionStatus::Available; }, host::Seconds(30)));
        }
    }
}

TEST_F(HomeTest, QualityCheckTileOpensItsScreenOutsideTheStationFlowWithTheStationHandler)
{
    // Registered here because the class registry is shared and another test in this file
    // unregisters this name.
    host::ClassRegistry::shared().registerClass<ZQQualityCheckController>("ZQQualityCheckController", "screen");
    for (bool stationChannel : {false, true}) {
        SCOPED_TRACE(stationChannel);
        Util::saveForKeyWithBoolValue(kIsInitDataLoadedKey, false);
        auto* home = openHome({stationChannel ? "1" : "0"});
        ASSERT_NE(home, nullptr);
        // A robot view model exists only on the station channel.
        EXPECT_EQ(home->robotViewModel() != nullptr, stationChannel);
        ASSERT_TRUE(t::tapItem(*home->functionView(), {0, 0}));
        runUntilLoaded(5);
        EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController", "ZQQualityCheckController"}));
        auto* check = dynamic_cast<ZQQualityCheckController*>(t::topViewController());
        ASSERT_NE(check, nullptr);
        EXPECT_FALSE(check->isTarvoNewFlow());
        // Outside the station channel both sides are nullptr, so the screen gets the home screen's
        // view model, present or absent, in both cases.
        EXPECT_EQ(check->robotViewModel(), home->robotViewModel());
        if (stationChannel) {
            // Station commands reach the screen, and the handler sees its run.
            EXPECT_EQ(home->robotViewModel()->target().get(), check);
            ASSERT_NE(home->robotViewModel()->checkViewModel(), nullptr);
            EXPECT_FALSE(home->robotViewModel()->checkViewModel()->isTarvoNewFlow());
        }
    }
}

TEST_F(HomeTest, StationTileAndOperatorNumberOpenTheQualityCheckInTheStationFlow)
{
    auto* home = openHome({"1"}, {"0"});
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->robotViewModel(), nullptr);
    // The station set-up asked for the permissions the station's tests need, the local network last
    // through its gateway ping. (The default handset has decided none of them yet, so each is a prompt.)
    using host::device::PermissionKind;
    // promptOrder lists the permission prompts in the order they were requested during the launch.
    EXPECT_EQ(host::device::Handset::current().promptOrder(),
              (std::vector<PermissionKind>{PermissionKind::Microphone, PermissionKind::Camera, PermissionKind::Location,
                                           PermissionKind::LocalNetwork}));
    auto& stationTile = *home->viewModel()->functionItems()[1];
    ASSERT_EQ(stationTile.type, HomeFunctionType::Station);
    // Waits for the availability check to finish, so the tile tapped below is Available.
    ASSERT_TRUE(env.runUntil([&] { return stationTile.status == HomeFunctionStatus::Available; }, host::Seconds(30)));
    // These values are stored once before the loop, so both ways start from the same stored state.
    Util::enSaveForKeyWithBoolValue("isBackShellNormal", true);
    Util::enSaveForKeyWithIntValue("ScreenBrokenValue", 1);
    Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view("E1001"));

    const char* ways[] = {"station tile", "operator number given"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        // Each way starts from the home screen alone, so the check screen found on top is the one
        // this way pushed.
        nav->popToRootViewController(false);
        runUntilLoaded(1);
        if (std::string_view(way) == "station tile")
            home->didSelectItem(*home->functionView(), {0, 1});
        else
            host::NotificationCenter::defaultCenter().post(kEmployeeNoInputOkNotification, nullptr, json{{"object", true}});
        runUntilLoaded(5);
        auto* check = dynamic_cast<ZQQualityCheckController*>(t::topViewController());
        ASSERT_NE(check, nullptr) << testing::PrintToString(stack());
        // Both ways open the check in the new flow, unlike the quality-check tile, which opens it
        // outside the station flow.
        EXPECT_TRUE(check->isTarvoNewFlow());
        EXPECT_EQ(check->robotViewModel(), home->robotViewModel());
        EXPECT_EQ(home->robotViewModel()->target().get(), check);
        ASSERT_NE(home->robotViewModel()->checkViewModel(), nullptr);
        EXPECT_TRUE(home->robotViewModel()->checkViewModel()->isTarvoNewFlow());
    }
}

TEST_F(HomeTest, WithoutTheQualityCheckClassTheTapOpensNothing)
{
    auto* home = openHome();
    ASSERT_NE(home, nullptr);
    host::ClassRegistry::shared().unregisterClass("ZQQualityCheckController");
    ASSERT_TRUE(t::tapItem(*home->functionView(), {0, 0}));
    runUntilLoaded(5);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

TEST_F(HomeTest, MissingProductFetchesItThenRepeatsTheTap)
{
    auto* home = openHome();
    ASSERT_NE(home, nullptr);
    // A product id of 0 makes the tap fetch the product first. Nothing is pushed at once, the
    // model-match POST is the first request, and isReLoad shows the tap being repeated once the
    // product arrives.
    Util::enSaveForKeyWithIntValue("product_id", 0);
    // The log is cleared so that paths().front() is the first request caused by the tap.
    server->requestLog().clear();
    home->didSelectItem(*home->functionView(), {0, 0});
    EXPECT_EQ(stack().size(), 1u);
    runUntilLoaded(10);
    EXPECT_TRUE(home->isReLoad());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController", "ZQQualityCheckController"}));
    ASSERT_FALSE(paths().empty());
    EXPECT_EQ(paths().front(), "POST " + shell_test::kModelMatch);
}

TEST_F(HomeTest, VersionComparisonIsNumeric)
{
    struct Case {
        const char* stored;
        const char* bundle;
        int order;
    };
    // Components compare as numbers, not text: 2.3.9 is below 2.3.10 because 9 < 10, although "9"
    // sorts after "1" as text. 2.4 and 2.4.0 compare equal.
    for (const auto& c : std::vector<Case>{{"2.3.9", "2.3.10", -1}, {"2.4", "2.4", 0}, {"2.5", "2.4", 1}, {"1.9", "1.10", -1}, {"2.4", "2.4.0", 0}}) {
        SCOPED_TRACE(std::string(c.stored) + " vs " + c.bundle);
        EXPECT_EQ(ZQHomeController::compareVersions(c.stored, c.bundle), c.order);
    }
    // With no stored version a reload is needed; storing the bundle's own version removes the
    // need.
    Util::removeValueForKey(kVersionWhenDataLastLoadedKey);
    EXPECT_TRUE(ZQHomeController::checkIfNeedReload());
    Util::saveForKeyWithStringValue(kVersionWhenDataLastLoadedKey, host::Bundle::main().shortVersion());
    EXPECT_FALSE(ZQHomeController::checkIfNeedReload());
}

TEST_F(HomeTest, AnOlderLoadReplacesHomeWithTheStartScreenAndRunsTheChainAgain)
{
    auto* home = openHome();
    ASSERT_NE(home, nullptr);
    // The stored version is older than the bundle's, so the next home screen sees its data as
    // stale.
    Util::saveForKeyWithStringValue(kVersionWhenDataLastLoadedKey, "0.0.1");
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view("356789012345678"));
    server->requestLog().clear();
    // A fresh home screen runs the version check and hands over to the start screen. That screen
    // clears IMEI, requests kTraceId first, stores the current version and ends on a home screen
    // again.
    nav->setViewControllers({std::make_shared<ZQHomeController>()}, false);
    ASSERT_TRUE(env.runUntil([&] { return !paths().empty(); }, host::Seconds(30)));
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or("?"), "");
    EXPECT_EQ(paths().front(), "GET " + shell_test::kTraceId);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    EXPECT_EQ(Util::stringValueForKey(kVersionWhenDataLastLoadedKey), host::Bundle::main().shortVersion());
}

TEST_F(HomeTest, LastReportRowShowsOnlyWithAStoredReport)
{
    auto* home = openHome();
    ASSERT_NE(home, nullptr);
    // The row starts hidden, and asking for the last result without a stored report only shows the
    // no-information overlay.
    EXPECT_TRUE(home->lastCheckView()->isHidden());
    home->checkLastCheckResult();
    EXPECT_EQ(t::hudState().status, "暂无检测信息");
    Util::saveForKeyWithStringValue(kLastReportNumberKey, std::string_view("R123"));
    env.advance(host::Seconds(5)); // the overlay goes
    // The row stays hidden until home shows again, so a push and a pop follow the stored number.
    ASSERT_TRUE(t::tapItem(*home->functionView(), {0, 0}));
    runUntilLoaded(5);
    nav->popToRootViewController(false);
    runUntilLoaded(1);
    EXPECT_FALSE(home->lastCheckView()->isHidden());
    shoot("home_last_report");
}

TEST_F(HomeTest, LastReportRowShowsTheLastReportAgain)
{
    auto* home = openHome();
    ASSERT_NE(home, nullptr);
    // These kLastVC values are what checkLastCheckResult reads to rebuild the report screen, which
    // opens marked as the last report with an empty title.
    Util::saveForKeyWithStringValue(kLastVCUUIdKey, std::string_view("QR1702540000007"));
    Util::saveForKeyWithStringValue(kLastVCIsConvertedKey, std::string_view("0"));
    Util::saveForKeyWithStringValue(kLastVCErrorStringKey, std::string_view(""));
    Util::saveForKeyWithStringValue(kLastVCTouchVerKey, std::string_view("NO"));
    home->checkLastCheckResult();
    runUntilLoaded(2);
    auto* report = dynamic_cast<TestReportResultViewController*>(t::topViewController());
    ASSERT_NE(report, nullptr) << testing::PrintToString(stack());
    EXPECT_TRUE(report->isLast());
    EXPECT_EQ(report->navigationItem().title, "");
    EXPECT_EQ(report->mStringUUID(), "QR1702540000007");
    EXPECT_EQ(report->isConverted(), "0");
    EXPECT_EQ(report->touch3DVerification(), "NO");
    // The screen shows that number as a code the site's scanners read.
    bool read = false;
    // Every decoded symbol is checked, so other codes on the screen do not affect the result.
    for (const auto& symbol : testsupport::decodeBarcodes(t::screenshot()))
        read |= symbol.text == "QR1702540000007";
    EXPECT_TRUE(read);
    shoot("home_last_report_screen");
    // Showing the last report again leaves the last report as it was.
    EXPECT_EQ(Util::stringValueForKey(kLastVCUUIdKey), "QR1702540000007");
    // The current-report key stays unset: showing the last report does not copy its id into it.
    EXPECT_FALSE(Util::stringValueForKey(kVCUUIdKey));
}

TEST_F(HomeTest, StationStartCommandPopsBackAndTapsTheQualityCheckTileAfterThePop)
{
    auto* home = openHome({"1"}, {"0"});
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->robotViewModel(), nullptr);
    nav->pushViewController(std::make_shared<shell_test::StandInScreen>(), false);
    nav->pushViewController(std::make_shared<shell_test::StandInScreen>(), false);
    runUntilLoaded(1);
    ASSERT_EQ(stack().size(), 3u);
    // A signal with no value starts the check: home is popped back to at once, and the tile tap
    // follows later.
    home->robotViewModel()->goCheckSignal().sendNext(std::nullopt);
    // Not yet: the pop takes its time and the tap waits 0.3 s for it.
    env.advance(host::Seconds(0.1));
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    // After 0.6 s in all, which is past the 0.3 s wait, the tap has pushed the check screen.
    env.advance(host::Seconds(0.5));
    runUntilLoaded(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController", "ZQQualityCheckController"}));

    // A value of true takes the stack back to the home screen alone.
    home->robotViewModel()->goCheckSignal().sendNext(std::optional<bool>(true));
    runUntilLoaded(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

} // namespace
