// The settings screen against the stub: the two sections and their rows, the problem report, and the
// model re-query that clears the inspection and runs the start-up chain again.
#include "ShellTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/identity/ZQDIAccessCell.h"
#include "app/identity/ZQDILabelCell.h"
#include "app/identity/ZQDILabelHeaderView.h"
#include "app/shell/ZQAppInfo.h"
#include "app/shell/ZQHomeController.h"
#include "app/shell/ZQSettingsViewController.h"
#include "app/sharedui/ZQAssistButton.h"
#include "host/foundation/Bundle.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

#include <algorithm>

namespace {

using shell_test::ShellTest;
namespace t = host::ui::testing;

// Registered under the problem-report screen's class name, so tapping that row has a class to make
// and the navigation stack names it "ZQErrorReportViewController".
class ErrorReportStandIn : public host::ui::ViewController {};

// Each test starts from a full launch that has run the start-up chain and left the home screen
// alone on the stack, so the inspection flag is already set before the test body runs.
class SettingsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The name must be registered before launch and must match the name RowSelection expects
        // on top of the stack.
        host::ClassRegistry::shared().registerClass<ErrorReportStandIn>("ZQErrorReportViewController", "screen");
        launch();
        // A failed ASSERT here ends SetUp, so a test body never runs against a half-finished
        // chain.
        ASSERT_TRUE(runUntilLoaded());
        ASSERT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    }
    void TearDown() override
    {
        host::ClassRegistry::shared().unregisterClass("ZQErrorReportViewController");
        ShellTest::TearDown();
    }

    // Opens settings the way the operator does: the home screen's more-menu, "设置".
    ZQSettingsViewController* openFromMenu()
    {
        // The home screen must be on top; when it is not, the EXPECT records the failure and
        // nullptr comes back, which callers stop on with ASSERT_NE.
        auto* home = dynamic_cast<ZQHomeController*>(t::topViewController());
        EXPECT_NE(home, nullptr);
        if (!home)
            return nullptr;
        EXPECT_TRUE(t::tap(*home->rightBtn()));
        // Half a second lets the more-menu appear before its item is tapped; the one second after
        // the tap covers the push transition.
        testsupport::advanceBy(0.5);
        EXPECT_TRUE(t::tapMenuItem("设置"));
        testsupport::advanceBy(1);
        return dynamic_cast<ZQSettingsViewController*>(t::topViewController());
    }

    // Counts exact "METHOD path" matches in the stub's request log, so the same path under another
    // method is counted separately.
    std::size_t countOf(const std::string& path)
    {
        auto all = paths();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
    }

    // Seeds values across strings, ints, a bool, the product id and one verdict ("WIFI" = 1).
    // CancelChangesNothing expects each to survive, and ConfirmClearsAndRunsTheChainAgain expects
    // each to be reset.
    void storeInspection()
    {
        Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
        Util::enSaveForKeyWithStringValue("EmployeeNo", "E1024");
        Util::enSaveForKeyWithIntValue("ScreenBrokenValue", 2);
        Util::enSaveForKeyWithBoolValue("isBackShellNormal", true);
        Util::enSaveForKeyWithIntValue("product_id", 1102);
        DataManager::sharedInstance().recordVerdict("WIFI", 1, TestResultType::Test);
    }
};

TEST_F(SettingsTest, RowsHeadersAndPicture)
{
    auto* screen = openFromMenu();
    ASSERT_NE(screen, nullptr);
    // Two sections, and the second one has an empty title.
    EXPECT_EQ(screen->headerContents(), (std::vector<std::string>{"软件信息", ""}));
    ASSERT_EQ(screen->cellContents().size(), 2u);
    EXPECT_EQ(screen->cellContents()[0][0].title, "软件版本");
    EXPECT_EQ(screen->cellContents()[0][0].value, DataManager::sharedInstance().versionInfo());
    // Checked non-empty so that the equality above cannot pass as two empty strings.
    EXPECT_FALSE(screen->cellContents()[0][0].value.empty());
    EXPECT_EQ(screen->cellContents()[1][0].title, "问题上报");

    auto& table = *screen->tableView();
    for (int section = 0; section < 2; ++section) {
        SCOPED_TRACE(section);
        // The empty second title keeps its header's height.
        EXPECT_DOUBLE_EQ(table.rectForHeader(section).height(), 40);
        // One row per section: its separator is hidden.
        auto cell = table.cellForRow({section, 0});
        ASSERT_TRUE(cell);
        if (section == 0) {
            auto* label = dynamic_cast<ZQDILabelCell*>(cell.get());
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->line()->isHidden());
            EXPECT_EQ(label->vLabel()->text(), DataManager::sharedInstance().versionInfo());
        } else {
            auto* access = dynamic_cast<ZQDIAccessCell*>(cell.get());
            ASSERT_NE(access, nullptr);
            EXPECT_TRUE(access->sepLine()->isHidden());
            EXPECT_EQ(access->accessImageName(), "youjiantou");
            // The 60-point row height is checked only for the problem-report row.
            EXPECT_DOUBLE_EQ(table.rectForRow({1, 0}).height(), 60);
        }
    }
    // Both sections fit on screen without scrolling.
    EXPECT_FALSE(table.isScrollEnabled());
    // The button 44 above the bottom, 15 in from both sides, 45 high; the list ends 15 above it.
    const double W = host::ui::Screen::main().width();
    const auto button = screen->clearButton()->frame();
    EXPECT_DOUBLE_EQ(button.height(), 45);
    EXPECT_DOUBLE_EQ(button.x(), 15);
    EXPECT_DOUBLE_EQ(button.width(), W - 30);
    EXPECT_DOUBLE_EQ(button.maxY(), screen->view()->bounds().height() - 44);
    // For a button whose top is at 600, the table's bottom edge must be at 585.
    EXPECT_DOUBLE_EQ(table.frame().maxY(), button.y() - 15);
    // Waits half a second, then saves settings.png.
    shoot("settings");
}

TEST_F(SettingsTest, RowSelection)
{
    auto* screen = openFromMenu();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(t::tapRow(*screen->tableView(), {0, 0}));
    testsupport::advanceBy(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController", "ZQSettingsViewController"}));
    ASSERT_TRUE(t::tapRow(*screen->tableView(), {1, 0}));
    testsupport::advanceBy(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController", "ZQSettingsViewController",
                                                 "ZQErrorReportViewController"}));
}

TEST_F(SettingsTest, CancelChangesNothing)
{
    storeInspection();
    // The log count before opening lets the test show that cancelling sends no request.
    const auto before = paths().size();
    auto* screen = openFromMenu();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(t::tap(*screen->clearButton()));
    testsupport::advanceBy(0.5);
    auto* alert = t::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "重新查询型号");
    EXPECT_EQ(alert->message(), "重新查询型号将清除所有测试数据，是否继续？");
    ASSERT_TRUE(alert->tapAction("取消"));
    testsupport::advanceBy(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController", "ZQSettingsViewController"}));
    EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or(""), "356789104512345");
    EXPECT_EQ(Util::deStringValueForKey("EmployeeNo").value_or(""), "E1024");
    // The flag stays set from the launch in SetUp; cancelling must not reset it.
    EXPECT_TRUE(Util::boolValueForKey("is_init_data_loaded"));
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("WIFI"), 1);
    EXPECT_EQ(paths().size(), before);
}

TEST_F(SettingsTest, ConfirmClearsAndRunsTheChainAgain)
{
    storeInspection();
    // Both methods are counted, so the check holds whichever one the chain uses for version info.
    const auto versionInfoBefore = countOf("POST " + shell_test::kVersionInfo) + countOf("GET " + shell_test::kVersionInfo);
    auto* screen = openFromMenu();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(t::tap(*screen->clearButton()));
    testsupport::advanceBy(0.5);
    // The checks below run without advancing time, so the clearing must happen synchronously on
    // confirm.
    ASSERT_TRUE(t::tapAlertAction("确认"));
    // Cleared before the start screen runs anything.
    EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or("-"), "");
    EXPECT_EQ(Util::deStringValueForKey("EmployeeNo").value_or("-"), "");
    EXPECT_EQ(Util::deIntValueForKey("ScreenBrokenValue"), 0);
    EXPECT_FALSE(Util::deBoolValueForKey("isBackShellNormal"));
    // The product id is only required to differ from the seeded 1102; no exact value is asserted.
    EXPECT_NE(Util::deIntValueForKey("product_id"), 1102);
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("WIFI"), 0);
    // Confirming replaces the whole stack with the start screen alone.
    EXPECT_EQ(stack(), (std::vector<std::string>{"SplashViewController"}));
    // The start screen runs the whole chain because the flag is NO; it ends on the home screen.
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    const auto versionInfoAfter = countOf("POST " + shell_test::kVersionInfo) + countOf("GET " + shell_test::kVersionInfo);
    // The repeated chain sends exactly one more version-info request than the launch in SetUp did.
    EXPECT_EQ(versionInfoAfter, versionInfoBefore + 1);
    EXPECT_TRUE(Util::boolValueForKey("is_init_data_loaded"));
}

TEST_F(SettingsTest, AppInfo)
{
    EXPECT_FALSE(ZQAppInfo::isDebugging());
    EXPECT_EQ(ZQAppInfo::bundleID(), "com.zenko.veltra");
    EXPECT_EQ(ZQAppInfo::appVersion(), "3.2.0");
}

} // namespace
