// The report code screen's force-press preview, its preview page, and the pieces no flow shows
// (backup prompts, account reminder, status-bar backdrop).
#include "tests/support/StubTest.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/identity/Touch3DViewController.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/GeneralAlertView.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/ClassRegistry.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/ImageView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Renderer.h"
#include "host/ui/Screen.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/BarcodeDecode.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScreenBench.h"

#include <filesystem>

namespace {

using nlohmann::json;
namespace ui = host::ui;
namespace uit = host::ui::testing;

// kW and kH are the screen size in points given to the screen provider; the expected panel, label
// and badge frames below are worked out from them.
constexpr double kW = 375;
constexpr double kH = 812;
// kReportNo is the number each report is opened with; the committed preview page must show it as a
// QR code that decodes back to exactly this text.
constexpr const char* kReportNo = "QR1702540000042";

class ReportForcePressTest : public testsupport::StubTest {
protected:
    // Class registration comes first so controllers can be made by class name, the tracker is
    // replaced by one that records nothing, and zh-Hans is chosen so localized text matches the
    // Chinese literals in the checks.
    void SetUp() override
    {
        StubTest::SetUp();
        registerSharedUIClasses();
        registerIdentityClasses();
        ZQSensorManager::shareManager().setTracker([](const std::string&, const json&) {});
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        ui::ScreenMetrics metrics;
        metrics.size = {kW, kH};
        // Force touch is switched on in the screen metrics so that touches carry the forces the
        // presses below send.
        metrics.forceTouchAvailable = true;
        ui::Screen::main().setProvider(std::make_shared<ui::DefaultScreenProvider>(metrics));
        // The card shows a barcode: the preview page must still carry the QR form.
        DataManager::sharedInstance().setVersionInfo(
            json{{"channelNameEn", "Demo"}, {"channelParameters", {{"isQRCode", {"0"}}}}});

        // The root is an empty controller, so each case pushes one report on top of it and pops
        // back to it between cases.
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        nav->setNavigationBarHidden(true);
        // showInWindow puts the navigation controller in a visible window; TearDown hides that
        // window again.
        window = testsupport::showInWindow(nav);
    }
    void TearDown() override
    {
        window->setHidden(true);
        StubTest::TearDown();
    }

    // openReport pushes a new report with kReportNo and the given check value (nullopt means none
    // is set), then advances a second and lays out so the view is loaded; a loaded report starts
    // its count at 8, as the first case checks.
    std::shared_ptr<TestReportResultViewController> openReport(std::optional<std::string> touch3D)
    {
        auto report = std::make_shared<TestReportResultViewController>();
        report->setMStringUUID(std::string(kReportNo));
        report->setTouch3DVerification(std::move(touch3D));
        nav->pushViewController(report, false);
        env.advance(host::Seconds(1));
        window->layoutIfNeeded();
        return report;
    }
    // One finger down on the screen, then one move per force (the press's own force does not count).
    void press(TestReportResultViewController& report, const std::vector<double>& moves)
    {
        // The first force, 0.5, belongs to the touch-down and is not counted; the moves follow it.
        // For example, press(report, {1, 2}) sends 0.5, then 1, then 2.
        std::vector<double> forces{0.5};
        forces.insert(forces.end(), moves.begin(), moves.end());
        ASSERT_TRUE(uit::pressWithForces(*report.view(), forces));
    }
    // Eight distinct forces are the fewest that verify; the ASSERT stops the test if the flag is
    // still clear afterwards.
    void verifyForcePress(TestReportResultViewController& report)
    {
        press(report, {1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_TRUE(report.touchFlag());
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(ReportForcePressTest, EightChangesOfForceVerifyThePress)
{
    // count is checkTouchCount after the press: it starts at 8 and drops by one for each move
    // whose force differs from the one before it, the first move being compared with the starting
    // value.
    struct Case {
        const char* name;
        std::optional<std::string> touch3D;
        std::vector<double> moves;
        bool flag;
        std::int64_t count;
    };
    // Worked counts: {1,1,1,2,2,3,…} changes only to 1, 2 and 3, so 8 − 3 = 5; the back-and-forth
    // row changes eight times and reaches 0; a ninth change takes the count to −1 while the flag
    // stays set; with "NO" or no value nothing is counted at all.
    const Case cases[] = {
        {"seven changes", "YES", {1, 2, 3, 4, 5, 6, 7}, false, 1},
        {"the eighth change", "YES", {1, 2, 3, 4, 5, 6, 7, 8}, true, 0},
        {"a ninth change keeps the flag", "YES", {1, 2, 3, 4, 5, 6, 7, 8, 9}, true, -1},
        {"a held force counts once", "YES", {1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3}, false, 5},
        {"back and forth counts every change", "YES", {1, 2, 1, 2, 1, 2, 1, 2}, true, 0},
        {"a force equal to the start counts nothing", "YES", {0, 0, 0}, false, 8},
        {"check switched off", "NO", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 8},
        {"no check value", std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = openReport(c.touch3D);
        EXPECT_EQ(report->checkTouchCount(), 8);
        press(*report, c.moves);
        EXPECT_EQ(report->touchFlag(), c.flag);
        EXPECT_EQ(report->checkTouchCount(), c.count);
        // touchForce keeps the force of the last move, but only when the check is on and at least
        // one move was sent.
        if (c.touch3D == "YES" && !c.moves.empty()) {
            EXPECT_DOUBLE_EQ(report->touchForce(), c.moves.back());
        }
        // Popping to the root and advancing a second leaves only the root controller, so each case
        // opens a fresh report whose count starts at 8.
        nav->popToRootViewController(false);
        env.advance(host::Seconds(1));
    }
}

TEST_F(ReportForcePressTest, EqualForceAtCountZeroSetsTheFlagAndItStays)
{
    // Before loading the count is 0: the same force as the last one seen verifies at once.
    auto unloaded = std::make_shared<TestReportResultViewController>();
    unloaded->setTouch3DVerification(std::string("YES"));
    ui::TouchSet still{std::make_shared<ui::Touch>()};
    // touchesMoved is called directly on a report that was never loaded, so the count is still 0
    // and a force equal to the last one seen is enough to verify.
    unloaded->touchesMoved(still, ui::Event{});
    EXPECT_TRUE(unloaded->touchFlag());
    EXPECT_EQ(unloaded->checkTouchCount(), 0);
    // No touch at all measures nothing.
    auto empty = std::make_shared<TestReportResultViewController>();
    empty->setTouch3DVerification(std::string("YES"));
    // An empty touch set gives no force to compare, so the flag stays clear.
    empty->touchesMoved({}, ui::Event{});
    EXPECT_FALSE(empty->touchFlag());

    auto report = openReport("YES");
    verifyForcePress(*report);
    // Further presses, changing or not, and a check switched off afterwards leave the flag set.
    press(*report, {4, 4, 5});
    report->setTouch3DVerification(std::string("NO"));
    press(*report, {1, 2});
    EXPECT_TRUE(report->touchFlag());
}

TEST_F(ReportForcePressTest, NoPreviewWithoutAVerifiedPress)
{
    auto report = openReport("YES");
    // Seven changes leave the count at 1, so the preview method returns null and leaves the
    // context's source rect at its default.
    press(*report, {1, 2, 3, 4, 5, 6, 7});
    ViewControllerPreviewing context;
    EXPECT_EQ(report->previewingContextViewControllerForLocation(context, {100, 300}), nullptr);
    EXPECT_EQ(context.sourceRect, ui::Rect());
}

TEST_F(ReportForcePressTest, PreviewPanelAndCommittedPage)
{
    // The stored flag is set to 1 so the commit below can be seen clearing it to 0.
    Util::saveForKeyWithIntValue(kNeedVerificationTouch3DKey, 1);
    auto report = openReport("YES");
    // The channel in SetUp sets isQRCode to "0", so the report itself shows a barcode.
    ASSERT_FALSE(report->showsQRCode());
    verifyForcePress(*report);

    ViewControllerPreviewing context;
    auto preview = report->previewingContextViewControllerForLocation(context, {100, 300});
    ASSERT_NE(preview, nullptr);
    auto page = std::dynamic_pointer_cast<Touch3DViewController>(preview);
    ASSERT_NE(page, nullptr);
    // The source rect is the whole report view, not an area around the touched point.
    EXPECT_EQ(context.sourceRect, report->view()->bounds());

    ASSERT_EQ(page->view()->subviews().size(), 1u);
    auto panel = page->view()->subviews().front();
    // 20 points of margin on each side give a width of 375 − 40 = 335; the panel starts 10 points
    // down and is 812 − 148 = 664 points tall.
    EXPECT_EQ(panel->frame(), ui::Rect(20, 10, kW - 40, kH - 148));
    EXPECT_EQ(panel->backgroundColor(), ui::Color::white());
    EXPECT_DOUBLE_EQ(panel->layer()->cornerRadius(), 10);
    EXPECT_TRUE(panel->clipsToBounds());
    EXPECT_TRUE(panel->isUserInteractionEnabled());
    auto* hint = dynamic_cast<ui::ImageView*>(panel->viewWithTag(kTouchHintImageTag));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->superview(), panel.get());
    EXPECT_EQ(hint->imageName(), kTouchHintImageName);
    ASSERT_NE(hint->image(), nullptr) << "the picture is missing from the bundle";
    EXPECT_EQ(hint->contentMode(), ui::ContentMode::ScaleAspectFit);
    // The hint image keeps its aspect ratio and sits in the middle of the panel.
    EXPECT_EQ(hint->frame().center(), panel->bounds().center());
    uit::saveImage(*page->view(), testsupport::shotsDirectory("report") / "preview-peek.png");

    // Committing shows the same page object; after layout the hint image has left the panel and
    // hangs from the page view, at x = (375 − 200) / 2 = 87.5 and y = 227, 200 points square.
    report->previewingContextCommitViewController(context, preview);
    env.advance(host::Seconds(1));
    window->layoutIfNeeded();
    EXPECT_EQ(uit::topViewController(), page.get());
    // The commit resets the stored verification flag to 0.
    EXPECT_EQ(Util::intValueForKey(kNeedVerificationTouch3DKey), 0);
    EXPECT_EQ(page->view()->backgroundColor(), ui::Color::white());

    struct Line {
        std::string text;
        ui::Rect frame;
        double size;
    };
    // Three centred, full-width lines: the product at y 120 in size 22, the memory at y 150 in
    // size 15, and the prompt at y 185 in size 22.
    const Line lines[] = {
        {TestReportResultViewController::getProductInfo(), {0, 120, kW, 22}, 22},
        {TestReportResultViewController::getMemoryInfo(), {0, 150, kW, 15}, 15},
        {localizedText("找身边店员扫码下单"), {0, 185, kW, 22}, 22},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.text);
        // findByText searches the page view's whole tree; the superview check then requires each
        // label to be a direct child of the page.
        auto* label = dynamic_cast<ui::Label*>(uit::findByText(line.text, page->view().get()));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->superview(), page->view().get());
        EXPECT_EQ(label->frame(), line.frame);
        EXPECT_DOUBLE_EQ(label->font().size, line.size);
        EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
    }
    EXPECT_EQ(hint->superview(), page->view().get());
    EXPECT_EQ(hint->frame(), ui::Rect((kW - 200) / 2, 227, 200, 200));

    uit::saveScreenshot(testsupport::shotsDirectory("report") / "preview-page.png");
    bool qr = false;
    // Every decoded symbol is checked, and the test passes when any one of them is a QR code
    // holding exactly the report number, so other symbols on screen do not matter.
    for (const auto& d : testsupport::decodeBarcodes(uit::screenshot()))
        qr |= d.type == testsupport::Decoded::Type::QrCode && d.text == kReportNo;
    EXPECT_TRUE(qr) << "the committed page shows the report number as a QR code";

    // A touch on the page goes back to the report.
    uit::tapAt({kW / 2, kH - 40});
    // After a tap near the bottom (y = 812 − 40 = 772) and a second of animation, the report is
    // the top controller again.
    env.advance(host::Seconds(1));
    EXPECT_EQ(uit::topViewController(), report.get());
}

TEST_F(ReportForcePressTest, Touch3DPageDismissesItselfWhenPresented)
{
    auto report = openReport("NO");
    auto page = std::make_shared<Touch3DViewController>();
    // The page is presented rather than pushed, so dismissSelf has to go back through the
    // presenting controller.
    report->presentViewController(page, false);
    env.advance(host::Seconds(1));
    ASSERT_NE(page->presentingViewController(), nullptr);
    ASSERT_EQ(page->presentingViewController()->presentedViewController(), page.get());
    page->dismissSelf();
    env.advance(host::Seconds(1));
    // After the dismissal neither side keeps a link: the navigation controller presents nothing,
    // and the page has no presenter.
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(page->presentingViewController(), nullptr);
    // registerIdentityClasses in SetUp registers the class under this name, so the registry can
    // create it from the string alone.
    EXPECT_EQ(host::ClassRegistry::shared().create("Touch3DViewController")->className(), "Touch3DViewController");
}

TEST_F(ReportForcePressTest, BackupPromptsOpenTheConfiguredStorePage)
{
    // The URL comes from the main bundle's settings; the check for a non-empty value is separate
    // because the comparison alone would also pass if both sides were empty.
    const std::string store = TestReportResultViewController::backupAppStoreURL();
    EXPECT_EQ(store, host::Bundle::main().settingString(kBackupAppStoreURLSetting, ""));
    EXPECT_FALSE(store.empty());
    auto& app = ui::Application::shared();

    auto report = openReport("NO");
    report->backupAction();
    env.advance(host::Seconds(1));
    auto* alert = uit::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "是否下载QQ同步助手，备份手机数据？");
    // The alert has exactly one action; tapping it closes the alert and opens the store URL.
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions().front()->title(), localizedText("确定"));
    uit::saveScreenshot(testsupport::shotsDirectory("report") / "backup-alert.png");
    // The count taken before the tap lets the test require exactly one new URL per tap.
    const auto before = app.openedURLs().size();
    ASSERT_TRUE(uit::tapAlertAction(localizedText("确定")));
    env.advance(host::Seconds(1));
    EXPECT_EQ(uit::visibleAlert(), nullptr);
    ASSERT_EQ(app.openedURLs().size(), before + 1);
    EXPECT_EQ(app.openedURLs().back(), store);

    // alertView returns the same object on both calls; its confirm button opens the same store URL
    // a second time.
    auto notice = report->alertView();
    EXPECT_EQ(report->alertView(), notice);
    EXPECT_EQ(notice->titleLabel()->text(), "友情提示");
    EXPECT_EQ(notice->messageLabel()->text(), "是否下载QQ同步助手，备份手机数据？");
    notice->sureButtonClick();
    ASSERT_EQ(app.openedURLs().size(), before + 2);
    EXPECT_EQ(app.openedURLs().back(), store);
}

TEST_F(ReportForcePressTest, BackupStorePageIsABundleSetting)
{
    // A resources folder holding only AppSettings.plist becomes the bundle of the inner
    // environment in the first block.
    const auto resources = env.container().tmp() / "bundle";
    std::filesystem::create_directories(resources);
    ASSERT_TRUE(host::Bundle::writePlist(resources / "AppSettings.plist",
                                         json{{std::string(kBackupAppStoreURLSetting), "https://store.test/backup"}}));
    {
        host::ScopedAppEnvironment::Options options;
        options.resourcesDir = resources;
        // Each inner environment lasts only to the end of its block, after which the test's own
        // environment applies again.
        host::ScopedAppEnvironment other(options);
        EXPECT_EQ(TestReportResultViewController::backupAppStoreURL(), "https://store.test/backup");
    }
    {
        // With the plist removed the setting is absent, and backupAppStoreURL falls back to
        // kDefaultBackupAppStoreURL.
        std::filesystem::remove(resources / "AppSettings.plist");
        host::ScopedAppEnvironment::Options options;
        options.resourcesDir = resources;
        host::ScopedAppEnvironment other(options);
        EXPECT_EQ(TestReportResultViewController::backupAppStoreURL(), kDefaultBackupAppStoreURL);
    }
}

TEST_F(ReportForcePressTest, AccountReminderUnderTheBackupButton)
{
    auto report = openReport("NO");
    // Nothing fills the button: the reminder has nothing to hang from.
    report->addReminder();
    // With no backup button set, addReminder creates neither the label nor the badge.
    EXPECT_EQ(report->reminderLabel(), nullptr);

    // The button sits on a sheet of its own; the reminder joins it there.
    auto sheet = ui::View::create(report->view()->bounds());
    sheet->setBackgroundColor(ui::Color::white());
    report->view()->addSubview(sheet);
    auto button = ZQAssistButton::initWithTitle("备份数据");
    // The button is 275 points wide at x 50, so its middle is at 187.5, and it ends at y 420 + 44
    // = 464.
    button->setFrame({50, 420, 275, 44});
    sheet->addSubview(button);
    report->setBackupButton(button);
    report->addReminder();
    window->layoutIfNeeded();
    auto label = report->reminderLabel();
    auto badge = report->reminderBadge();
    ASSERT_TRUE(label && badge);
    EXPECT_EQ(label->superview(), sheet.get());
    EXPECT_EQ(badge->superview(), sheet.get());
    EXPECT_EQ(label->text(), "请务必退出您的账号，以确保您的隐私安全！");
    EXPECT_EQ(label->numberOfLines(), 2);
    EXPECT_EQ(label->font(), ui::Font::boldSystem(17));
    EXPECT_EQ(label->textColor(), ColorCategory::zq_colorWithHexString("FFAB26"));
    // The label starts 10 points below the button's bottom (464 + 10 = 474), and is 275 × 0.8 =
    // 220 points wide, centred on the button.
    EXPECT_DOUBLE_EQ(label->frame().y(), 474);
    EXPECT_DOUBLE_EQ(label->frame().midX(), button->frame().midX());
    EXPECT_DOUBLE_EQ(label->frame().width(), 275 * 0.8);
    // The text does not fit one line at that width, so it takes both.
    EXPECT_GT(label->frame().height(), 17 * 1.5);

    EXPECT_EQ(badge->text(), "!");
    EXPECT_EQ(badge->frame().size, (ui::Size{20, 20}));
    // The 20-point badge sits 5 points to the left of the label and is centred on it vertically; a
    // corner radius of 10, half its side, makes it round.
    EXPECT_DOUBLE_EQ(badge->frame().maxX(), label->frame().minX() - 5);
    EXPECT_DOUBLE_EQ(badge->frame().midY(), label->frame().midY());
    EXPECT_EQ(badge->backgroundColor(), ColorCategory::zq_colorWithHexString("FFAB26"));
    EXPECT_EQ(badge->textColor(), ui::Color::white());
    EXPECT_DOUBLE_EQ(badge->layer()->cornerRadius(), 10);
    uit::saveImage(*report->view(), testsupport::shotsDirectory("report") / "reminder.png");

    // The status-bar backdrop is the same object on both calls, 20 points tall and as wide as the
    // screen, and is not added to any view.
    auto bar = report->stateBarBgView();
    EXPECT_EQ(report->stateBarBgView(), bar);
    EXPECT_EQ(bar->frame(), ui::Rect(0, 0, kW, 20));
    EXPECT_EQ(bar->backgroundColor(), ui::Color::fromRgb255(45, 190, 96));
    EXPECT_EQ(bar->superview(), nullptr);
}

} // namespace
