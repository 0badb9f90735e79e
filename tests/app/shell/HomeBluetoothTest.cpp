/*
 * Drives the home screen's Bluetooth check on a simulated handset. Each test sets the radio state,
 * launches with the station switch on or off through openHome, and then inspects three things: the
 * alert, the settings URLs the handset recorded, and the probe held by the home screen's robot
 * view model. The radio can also be toggled after launch, and every assertion waits on
 * runUntilLoaded so the app has reacted first. bluetoothPagesOpened filters the handset's whole
 * URL log, so a test that opens the settings more than once compares only the part it added.
 */
#include "ShellTestSupport.h"

#include "app/shell/ZQHomeController.h"
#include "app/station/ZQBluetoothProbe.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/ui/AlertController.h"
#include "tests/support/Screenshots.h"

#include <algorithm>

namespace {

using shell_test::ShellTest;
namespace t = host::ui::testing;

// State codes passed to Handset::setBluetoothState; no other values are used anywhere in these
// tests.
constexpr int kPoweredOff = 4;
constexpr int kPoweredOn = 5;

class HomeBluetoothTest : public ShellTest {
protected:
    host::device::Handset& phone() { return host::device::Handset::current(); }

    // The home screen of a fresh launch (the alert, when there is one, sits above it).
    ZQHomeController* openHome(std::vector<std::string> tarvo)
    {
        // The first list is the tarvo switch that decides whether the station is set up; the
        // second switch is "0" in every test here.
        setSwitches(std::move(tarvo), {"0"});
        launch();
        EXPECT_TRUE(runUntilLoaded());
        auto stackNow = t::navigationStack();
        // The home screen must be the top of the navigation stack. An empty stack or another
        // controller on top gives nullptr, which every caller asserts against.
        return stackNow.empty() ? nullptr : dynamic_cast<ZQHomeController*>(stackNow.back());
    }

    void shootTo(const std::string& name)
    {
        testsupport::advanceBy(0.5);
        t::saveScreenshot(testsupport::shotsDirectory("shell") / (name + ".png"));
    }

    std::vector<std::string> bluetoothPagesOpened()
    {
        std::vector<std::string> out;
        // Keeps only URLs naming the Bluetooth page, in the order the handset logged them, so
        // other opened URLs cannot disturb the comparisons.
        for (const auto& url : phone().openedURLs())
            if (url.find("root=Bluetooth") != std::string::npos)
                out.push_back(url);
        return out;
    }
};

TEST_F(HomeBluetoothTest, RadioOffAtStationSetUpAsksToRestartBluetoothAndOpensItsSettings)
{
    // The radio is off before launch, so the alert is already up once the home screen has loaded.
    phone().setBluetoothState(kPoweredOff);
    auto* home = openHome({"1"});
    ASSERT_NE(home, nullptr);
    auto* alert = t::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "请重启蓝牙连接");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->preferredStyle(), host::ui::AlertControllerStyle::Alert);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "确定");
    EXPECT_EQ(alert->actions()[0]->style(), host::ui::AlertActionStyle::Default);
    shootTo("home_restart_bluetooth");

    ASSERT_TRUE(t::tapAlertAction("确定"));
    runUntilLoaded(1);
    EXPECT_EQ(t::visibleAlert(), nullptr);
    // Exactly one URL is opened, and under the default system version it uses the App-Prefs
    // scheme.
    EXPECT_EQ(bluetoothPagesOpened(), std::vector<std::string>{"App-Prefs:root=Bluetooth"});
}

TEST_F(HomeBluetoothTest, SettingsPageFollowsTheSystemVersion)
{
    struct Case {
        const char* version;
        const char* schemes;
        std::vector<std::string> opened;
    };
    // One launch serves every case. Each case patches the handset identity and the schemes it can
    // open, then turns the radio off to raise a fresh alert.
    ASSERT_NE(openHome({"1"}), nullptr);
    for (const auto& c : std::vector<Case>{
             {"10.0", R"(["http"])", {"App-Prefs:root=Bluetooth"}},
             {"9.3", R"(["http", "prefs", "App-Prefs"])", {"prefs:root=Bluetooth"}},
             // Below 10 the older page opens only when the system says it can.
             {"9.3", R"(["http", "App-Prefs"])", {}},
         }) {
        SCOPED_TRACE(std::string(c.version) + " " + c.schemes);
        const nlohmann::json patch = {{"identity", {{"systemVersion", c.version}}},
                                      {"openableSchemes", nlohmann::json::parse(c.schemes)}};
        ASSERT_TRUE(phone().apply(patch).ok());
        // The log is cumulative, so its size before the tap marks where this case's URLs begin.
        const auto before = bluetoothPagesOpened().size();
        phone().setBluetoothState(kPoweredOff);
        runUntilLoaded(1);
        ASSERT_TRUE(t::tapAlertAction("确定"));
        runUntilLoaded(1);
        auto opened = bluetoothPagesOpened();
        // For example, with two Bluetooth URLs already logged the slice starts at index 2. The
        // third case expects an empty slice because prefs is not among the openable schemes.
        EXPECT_EQ(std::vector<std::string>(opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end()), c.opened);
        // The settings send the application to the background; the operator comes back.
        phone().returnFromSettings();
        // The radio goes back on before the next case, so that case's power-off is a new change
        // that raises the alert again.
        phone().setBluetoothState(kPoweredOn);
        runUntilLoaded(1);
    }
}

TEST_F(HomeBluetoothTest, RadioOnShowsNothingUntilItLaterGoesOff)
{
    auto* home = openHome({"1"});
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->robotViewModel(), nullptr);
    // The central manager exists even while the radio is on and no alert shows.
    EXPECT_TRUE(home->robotViewModel()->bluetoothProbe().hasCentralManager());
    EXPECT_EQ(t::visibleAlert(), nullptr);

    phone().setBluetoothState(kPoweredOff);
    runUntilLoaded(1);
    ASSERT_NE(t::visibleAlert(), nullptr);
    EXPECT_EQ(t::visibleAlert()->alertTitle(), "请重启蓝牙连接");
    ASSERT_TRUE(t::tapAlertAction("确定"));
    runUntilLoaded(1);
    phone().returnFromSettings();

    // Back on, then off again: the alert comes back.
    phone().setBluetoothState(kPoweredOn);
    runUntilLoaded(1);
    // Turning the radio back on raises nothing; only the following power-off brings the alert
    // back.
    EXPECT_EQ(t::visibleAlert(), nullptr);
    phone().setBluetoothState(kPoweredOff);
    runUntilLoaded(1);
    EXPECT_NE(t::visibleAlert(), nullptr);
}

TEST_F(HomeBluetoothTest, AlertTextsFollowTheApplicationLanguage)
{
    // The language is chosen before launch, so the alert is built with the English texts.
    ZQLanguageConfig::setUserLanguage("en");
    phone().setBluetoothState(kPoweredOff);
    ASSERT_NE(openHome({"1"}), nullptr);
    auto* alert = t::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Please restart the Bluetooth connection");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
}

TEST_F(HomeBluetoothTest, ChannelWithoutTheStationNeverProbes)
{
    phone().setBluetoothState(kPoweredOff);
    auto* home = openHome({"0"});
    ASSERT_NE(home, nullptr);
    // With the tarvo switch at "0" the home screen has no robot view model. Nothing probes the
    // radio, and no alert shows even though the radio is off.
    EXPECT_EQ(home->robotViewModel(), nullptr);
    EXPECT_EQ(t::visibleAlert(), nullptr);
}

} // namespace
