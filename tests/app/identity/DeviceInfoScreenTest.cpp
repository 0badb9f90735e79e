// The device-information screen: its rows on a full and a sparse phone, the hidden entries (five taps
// and an access code), the re-query that starts over at the start screen, and its picture.
#include "tests/support/StubTest.h"
#include "tests/support/Screenshots.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/ZQDILabelCell.h"
#include "app/identity/ZQDIAccessCell.h"
#include "app/identity/ZQDeviceInfoViewController.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQEngineeringAccess.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/ClassRegistry.h"
#include "host/ui/HandsetScreenProvider.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/ScreenBench.h"

#include <filesystem>

namespace {

namespace ui = host::ui;
namespace uit = host::ui::testing;
using nlohmann::json;


// Stand-ins for the screens of the shell that this library opens by name.
class FakeDebugScreen : public ui::ViewController {};
// Registered in SetUp under the splash screen's name, so the re-query test can check that the only
// screen left on the stack is this type.
class FakeSplash : public ui::ViewController {};

class DeviceInfoScreenTest : public testsupport::StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        registerSharedUIClasses();
        registerIdentityClasses();
        auto& registry = host::ClassRegistry::shared();
        registry.registerClass<FakeDebugScreen>("ZQDebugViewController", "screen");
        registry.registerClass<FakeSplash>("SplashViewController", "screen");
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        // The tap counters outlive leaving and reopening the screen, as FiveTapsOverTwoVisits
        // relies on. They are reset here so taps from one test never count in the next.
        ZQDeviceInfoViewController::resetTapCounters();
        // The screen provider is installed before makeWindow, so the window is built from the
        // installed profile's screen.
        ui::HandsetScreenProvider::install();
        makeWindow();
    }
    // A window of the current phone's screen.
    void makeWindow()
    {
        // After a profile switch the old window is hidden first, so only the window made for the
        // new screen stays visible.
        if (window)
            window->setHidden(true);
        // A plain root controller with the bar hidden. open() pushes the device screen over it,
        // which is why the stack holds two screens while the screen is open and one after leave().
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        nav->setNavigationBarHidden(true);
        window = testsupport::showInWindow(nav);
    }
    void TearDown() override
    {
        window->setHidden(true);
        auto& registry = host::ClassRegistry::shared();
        registry.unregisterClass("ZQDebugViewController");
        registry.unregisterClass("SplashViewController");
        StubTest::TearDown();
    }
    void useProfile(const char* name)
    {
        // Profiles are looked up beside the default profile's file, so name is a file name such as
        // sparse.json in that directory. A failed install stops the test and prints the reason it
        // gives.
        auto installed = host::device::Handset::installProfile(host::device::defaultProfilePath().parent_path() / name);
        ASSERT_TRUE(installed.ok()) << installed.error().reason;
        // Provider and window are rebuilt because SetUp made both from the previous profile.
        ui::HandsetScreenProvider::install();
        makeWindow();
    }
    std::shared_ptr<ZQDeviceInfoViewController> open()
    {
        // Created through the registry by its registered name and pushed without animation. One
        // second of advance lets the push and the first table layout finish.
        auto screen = host::ClassRegistry::shared().create<ZQDeviceInfoViewController>("ZQDeviceInfoViewController");
        EXPECT_TRUE(screen);
        nav->pushViewController(screen, false);
        testsupport::advanceBy(1);
        return screen;
    }
    void leave()
    {
        // Popping back to the plain root drops the device screen. The tap counts stay, so the next
        // open() continues from them.
        nav->popToRootViewController(false);
        testsupport::advanceBy(1);
    }
    void tapRow(ZQDeviceInfoViewController& screen, int section, int row)
    {
        // The tap goes through the table view as a user's would. One second then passes so any
        // prompt or push it starts is in place.
        screen.tableView()->tapRow({section, row});
        testsupport::advanceBy(1);
    }
    // Types the code into the prompt and confirms it.
    void enterCode(const std::string& code)
    {
        // The prompt must be the one titled 输入密码 (enter password). Its first text field takes the
        // code, and its 确认 (confirm) action submits it.
        auto* alert = uit::visibleAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->alertTitle(), "输入密码");
        alert->textFields().front()->setText(code);
        ASSERT_TRUE(alert->tapAction("确认"));
        testsupport::advanceBy(1);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(DeviceInfoScreenTest, RowsOfTheDefaultPhone)
{
    // The IMEI comes from stored data and the product name from DataManager, so both are set
    // before opening. The other values come from the default handset profile.
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    DataManager::sharedInstance().setProductName("iPhone 11 128G");
    auto screen = open();
    // Five sections in fixed order: version info, device body, CPU/network, resolution, other
    // features.
    EXPECT_EQ(screen->headerContents(), (std::vector<std::string>{"版本信息", "设备主体", "CPU网络", "分辨率", "其他功能"}));
    const auto& values = screen->cellValues();
    ASSERT_EQ(values.size(), 5u);
    // Only the second row of the version section is checked here: the profile's system version.
    EXPECT_EQ(values[0][1], "16.5");
    // From the default profile: iPhone12,1 with 128 GB, about 3.7 GB of memory, en0 192.168.1.23.
    EXPECT_EQ(values[1], (std::vector<std::string>{"iPhone 11", "iPhone 11 128G", "iPhone", "128G", "4G",
                                                   "356789104512345", "N104AP", "A2223"}));
    // In this profile the first CPU/network value is empty and the fourth reads 否 (no).
    EXPECT_EQ(values[2], (std::vector<std::string>{"", "ARM64", "A13 GPU", "否", "192.168.1.23"}));
    EXPECT_EQ(values[3], (std::vector<std::string>{"1792x828", "4032x3024", "3088x2320"}));
    EXPECT_EQ(values[4], (std::vector<std::string>{"NO", "NO"}));
    EXPECT_EQ(uit::textOf(*screen->productLabel()), "iPhone 11 128G");

    // Every row a label row; the last row of each section without its line.
    for (int s = 0; s < 5; ++s) {
        // Each row is scrolled to the middle and the window laid out before its cell is fetched.
        // Each cell must be a ZQDILabelCell whose title and value match cellKeys and cellValues at
        // the same position.
        const int rows = screen->tableView()->numberOfRows(s);
        for (int r = 0; r < rows; ++r) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(r));
            screen->tableView()->scrollToRow({s, r}, ui::TableViewScrollPosition::Middle, false);
            window->layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<ZQDILabelCell>(screen->tableView()->cellForRow({s, r}));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->tLabel()->text(), screen->cellKeys()[s][r]);
            EXPECT_EQ(cell->vLabel()->text(), values[s][r]);
            // The separator is hidden only on a section's last row. In the resolution section,
            // with three rows, only row 2 hides it.
            EXPECT_EQ(cell->line()->isHidden(), r == rows - 1);
        }
    }
    // Scrolled back to the top, so the saved picture shows the start of the screen rather than the
    // last row visited.
    screen->tableView()->setContentOffset({0, 0}, false);
    window->layoutIfNeeded();
    EXPECT_TRUE(uit::saveScreenshot(testsupport::shotsDirectory("identity") / "device-info.png"));
}

TEST_F(DeviceInfoScreenTest, RowsOfASparsePhoneKeepTheirPlaces)
{
    // The sparse profile lacks most hardware data. Missing values become empty strings or 0x0 in
    // place instead of removing rows.
    useProfile("sparse.json");
    auto screen = open();
    const auto& values = screen->cellValues();
    ASSERT_EQ(values.size(), 5u);
    // No product name: "未获取" and an empty header; no IMEI stored: an empty value in its own row.
    EXPECT_EQ(values[1], (std::vector<std::string>{"iPhone 8", "未获取", "iPhone", "", "2G", "", "", ""}));
    EXPECT_EQ(values[2], (std::vector<std::string>{"", "", "", "否", ""}));
    // Missing sizes read 0x0 rather than an empty string.
    EXPECT_EQ(values[3], (std::vector<std::string>{"1334x750", "0x0", "0x0"}));
    EXPECT_EQ(uit::textOf(*screen->productLabel()), "");
    // Keys and values have equal length in every section, so each value still sits beside its own
    // title.
    for (std::size_t s = 0; s < values.size(); ++s)
        EXPECT_EQ(values[s].size(), screen->cellKeys()[s].size());
    EXPECT_TRUE(uit::saveScreenshot(testsupport::shotsDirectory("identity") / "device-info-sparse.png"));
}

TEST_F(DeviceInfoScreenTest, FiveTapsOverTwoVisitsThenTheEngineeringCode)
{
    // Three taps on the first row of the first section, then leave and reopen, then a fourth. Two
    // taps elsewhere follow, and the fifth tap on the first row brings the prompt.
    auto screen = open();
    for (int i = 0; i < 3; ++i)
        tapRow(*screen, 0, 0);
    leave();
    screen = open();
    tapRow(*screen, 0, 0);
    EXPECT_EQ(uit::visibleAlert(), nullptr) << "four taps open nothing";
    // A tap on another row counts for neither entry.
    tapRow(*screen, 1, 6);
    tapRow(*screen, 2, 0);
    EXPECT_EQ(uit::visibleAlert(), nullptr);
    // The fifth counted tap on this row opens the code prompt.
    tapRow(*screen, 0, 0);
    enterCode("46183061");
    auto presented = uit::presentedScreens();
    ASSERT_FALSE(presented.empty());
    // The engineering screen is presented inside its own navigation controller with a hidden bar.
    // Its root is the screen registered as ZQDebugViewController.
    auto* debugNav = dynamic_cast<ui::NavigationController*>(presented.back());
    ASSERT_NE(debugNav, nullptr);
    EXPECT_TRUE(debugNav->isNavigationBarHidden());
    EXPECT_NE(dynamic_cast<FakeDebugScreen*>(debugNav->topViewController()), nullptr);

    // A sixth tap starts counting again.
    debugNav->dismissViewController(false);
    testsupport::advanceBy(1);
    tapRow(*screen, 0, 0);
    EXPECT_EQ(uit::visibleAlert(), nullptr);
}

TEST_F(DeviceInfoScreenTest, EachPromptTakesOnlyItsOwnCode)
{
    // The two entries have separate counters and codes. Five taps on the first row open the
    // engineering prompt, and five on row 6 of the second section open the log prompt. A wrong
    // code closes the prompt with no screen or further alert.
    auto screen = open();
    // The log code in the engineering prompt: nothing.
    for (int i = 0; i < 5; ++i)
        tapRow(*screen, 0, 0);
    enterCode("60317482");
    EXPECT_TRUE(uit::presentedScreens().empty());
    EXPECT_EQ(uit::visibleAlert(), nullptr);
    // The engineering code in the log prompt: nothing.
    for (int i = 0; i < 5; ++i)
        tapRow(*screen, 1, 6);
    enterCode("46183061");
    EXPECT_EQ(uit::visibleAlert(), nullptr);
    EXPECT_TRUE(uit::presentedScreens().empty());
    // The log code in the log prompt: the choice of the two viewers.
    for (int i = 0; i < 5; ++i)
        tapRow(*screen, 1, 6);
    enterCode("60317482");
    // The right log code brings an alert titled 请选择入口 (choose an entry). Choosing 网络日志 (network
    // log) pushes onto the same stack, giving root, device screen and log.
    auto* sheet = uit::visibleAlert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->alertTitle(), "请选择入口");
    ASSERT_TRUE(sheet->tapAction("网络日志"));
    testsupport::advanceBy(1);
    EXPECT_EQ(nav->viewControllers().size(), 3u) << "the request log is pushed over the screen";
}

TEST_F(DeviceInfoScreenTest, EngineeringModeAlreadyOnTopOpensNothingNew)
{
    auto screen = open();
    // Presented as the code entry presents it: the registered debug screen inside a navigation
    // controller.
    auto debugRoot = host::ClassRegistry::shared().create<ui::ViewController>("ZQDebugViewController");
    auto debugNav = std::make_shared<ui::NavigationController>(debugRoot);
    screen->presentViewController(debugNav, false);
    testsupport::advanceBy(1);
    const auto before = uit::presentedScreens().size();
    // What the right code does while the engineering screen is the top-most one.
    auto* top = uit::topViewController();
    ASSERT_NE(dynamic_cast<FakeDebugScreen*>(top), nullptr);
    ZQEngineeringAccess::openEngineeringMode();
    testsupport::advanceBy(1);
    EXPECT_EQ(uit::presentedScreens().size(), before);
    EXPECT_EQ(uit::topViewController(), top);
}

TEST_F(DeviceInfoScreenTest, RequeryClearsAndLeavesOnlyTheStartScreen)
{
    // Three stored values act as test data: the IMEI, a product id and the initial-data flag. The
    // re-query clears them only after confirmation.
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    Util::enSaveForKeyWithIntValue("product_id", 10086);
    Util::saveForKeyWithBoolValue("is_init_data_loaded", true);
    auto screen = open();
    // Cancelled: nothing changes.
    screen->tapClearData();
    testsupport::advanceBy(1);
    ASSERT_NE(uit::visibleAlert(), nullptr);
    // The message reads: re-querying the model will clear all test data, continue?
    EXPECT_EQ(uit::visibleAlert()->message(), "重新查询型号将清除所有测试数据，是否继续？");
    ASSERT_TRUE(uit::visibleAlert()->tapAction("取消"));
    testsupport::advanceBy(1);
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "356789104512345");
    // Still two screens, the root and the device screen.
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    screen->tapClearData();
    testsupport::advanceBy(1);
    ASSERT_TRUE(uit::visibleAlert()->tapAction("确认"));
    testsupport::advanceBy(1);
    // After confirming, the string reads back empty, the int as 0 and the flag as false.
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "");
    EXPECT_EQ(Util::deIntValueForKey("product_id"), 0);
    EXPECT_FALSE(Util::boolValueForKey("is_init_data_loaded"));
    // The whole stack is replaced by the start screen alone; both the root and the device screen
    // are gone.
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_NE(dynamic_cast<FakeSplash*>(nav->viewControllers().front().get()), nullptr);
}

TEST_F(DeviceInfoScreenTest, AccessCellOfARegistrationShowsTheDisclosureImage)
{
    // Built directly with the default style and its reuse identifier, outside any table. The
    // accessory image name must be youjiantou, and that image must load into accessImg.
    ZQDIAccessCell cell(ui::TableViewCellStyle::Default, "ZQDIAccessCell");
    EXPECT_EQ(cell.accessImageName(), "youjiantou");
    EXPECT_TRUE(cell.accessImg()->image());
}

} // namespace
