// The run's rules on the screen: station-flow ordering and hand-over, hidden items, the SIM block,
// the IMEI gate, re-check, restoration from the stores, and the faults that must not stop a run.
#include "QualityCheckTestSupport.h"

#include "app/identity/TestReport.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/identity/ZQIMEIViewController.h"
#include "app/qualitycheck/ZQQualityCheckItemCell.h"
#include "app/sharedui/ZQButton.h"

namespace qc_test {
namespace {

// Fixture for runs on the screen. Its helpers read the row order, wait for a run to stop, and
// store the IMEI that lets the main button start a run without the entry screen.
class QualityCheckRunTest : public QualityCheckTest {
protected:
    // Returns each row's jsonKey in table order. It dereferences the key, so every row is expected
    // to carry one.
    std::vector<std::string> keysInOrder() const
    {
        std::vector<std::string> keys;
        for (const auto& row : screen->viewModel()->checkItems())
            keys.push_back(*row->data()->jsonKey());
        return keys;
    }
    // Waits only for checking() to turn false, not for every item to pass. Callers therefore check
    // stepText afterwards.
    bool runToEnd()
    {
        return waitFor([&] { return !screen->viewModel()->checking(); });
    }
    void storeImei() { Util::enSaveForKeyWithStringValue("IMEI", "356789104512345"); }
};

TEST_F(QualityCheckRunTest, StationFlowRunsPhoneItemsFirstThenHandsOver)
{
    storeImei();
    // Bluetooth (0x4000) and TouchScreen (1) are listed for the station. A ScreenBrokenValue of 2
    // keeps the touch screen on the phone.
    Util::enSaveForKeyWithArray("AI_SUPPORT_ITEMS", json::array({0x4000, 1}));
    Util::enSaveForKeyWithIntValue("ScreenBrokenValue", 2);
    setItems({item(0x4000, "Bluetooth", "FakePassService", "蓝牙"), item(0x2000, "WIFI", "FakePassService", "WIFI"),
              item(1, "TouchScreen", "FakePassService", "触摸屏")});
    // Opened with true, like the other station test here. Rows are reordered so the phone's items
    // come first.
    open(true);
    // The touch screen stays on the phone with a cracked screen even though the station lists it.
    EXPECT_EQ(keysInOrder(), (std::vector<std::string>{"WIFI", "TouchScreen", "Bluetooth"}));
    // WIFI and TouchScreen stay on the phone, hence 2.
    EXPECT_EQ(screen->viewModel()->nonsupportTarvoCount(), 2);

    pressMainButton();
    ASSERT_TRUE(runToEnd());
    settle(0.5);
    // Only the two phone items start, so the steps read 2/3 and the header switches to the station
    // title.
    EXPECT_EQ(counters().passStarts, 2);
    EXPECT_EQ(stepText(), "2/3");
    EXPECT_EQ(centerTitle(), "Tarvo检测");
    auto footer = screen->bottomStatusView();
    // At the hand-over the single main button is hidden and the left and right buttons are shown.
    EXPECT_TRUE(footer->btn()->isHidden());
    EXPECT_FALSE(footer->leftButton()->isHidden());
    EXPECT_FALSE(footer->rightButton()->isHidden());
    uit::saveScreenshot(shotDir() / "qc-station-handover.png");

    // The main button at the hand-over opens the pairing screen and switches to the station layout.
    host::ClassRegistry::shared().registerClass<FakeStationPairing>("DeviceIpQrViewController", "screen");
    pressCenterButton();
    settle(0.5);
    EXPECT_EQ(topName(), "DeviceIpQrViewController");
    EXPECT_TRUE(Util::boolValueForKey("TarvoSelected"));
    const double W = host::ui::Screen::main().width();
    // The station layout makes the table header the screen width plus 60.
    EXPECT_DOUBLE_EQ(screen->tb()->tableHeaderView()->frame().height(), W + 60);
    auto table = screen->tb();
    // Rows the station cannot test collapse to 0.01 instead of vanishing from the table.
    EXPECT_DOUBLE_EQ(*screen->heightForRow(*table, {0, 0}), 0.01); // WIFI: the station cannot test it
    EXPECT_GT(*screen->heightForRow(*table, {0, 2}), 1.0);          // Bluetooth stays
    host::ClassRegistry::shared().unregisterClass("DeviceIpQrViewController");

    // "人工继续检测" runs the station's items on the phone.
    nav->popToViewController(screen.get(), false);
    settle(0.3);
    // The left button runs the station's items on the phone. TarvoSelected goes back to false and
    // the steps reach 3/3.
    footer->leftButton()->sendActionsForControlEvents(host::ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(runToEnd());
    settle(0.5);
    EXPECT_FALSE(Util::boolValueForKey("TarvoSelected"));
    EXPECT_EQ(stepText(), "3/3");
    EXPECT_EQ(footerTitle(), "生成报告");
}

TEST_F(QualityCheckRunTest, HiddenItemsPassWithoutATestAndOnlyOthersEnterFilterArray)
{
    storeImei();
    // TarvoExt lists Compass, which hides its row. The iCloud value of "0" keeps the iCloud result
    // out of the report.
    setChannel({{"TarvoExt", {"Compass"}}, {"iCloud", {"0"}}});
    setItems({item(21, "isiCloudLogOut", "FakeSilentService", "iCloud"),
              item(22, "WarrantyStatus", "FakeSilentService", "保修"), item(0x2000, "WIFI", "FakePassService", "WIFI"),
              item(0x100000, "Compass", "FakeSilentService", "指南针")});
    open();
    pressMainButton();
    ASSERT_TRUE(runToEnd());
    settle(0.3);
    // No hidden item starts its service (silentStarts stays 0), yet all four count toward 4/4.
    EXPECT_EQ(counters().silentStarts, 0);
    EXPECT_EQ(counters().passStarts, 1);
    EXPECT_EQ(stepText(), "4/4");
    for (const char* key : {"isiCloudLogOut", "WarrantyStatus", "Compass"}) {
        SCOPED_TRACE(key);
        // Each hidden key gets a stored value of 1 and a record of type 1.
        EXPECT_EQ(Util::deIntValueForKey(key), 1);
        auto record = DataManager::sharedInstance().getAppcodeResultModelForKey(key);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type(), 1);
    }
    // Only Compass enters filterArray. The iCloud and warranty rows are hidden but not filtered.
    EXPECT_EQ(Util::arrayForKey("filterArray"), json::array({"Compass"}));
    // Hidden rows collapse.
    auto table = screen->tb();
    // Row 0 is iCloud and row 3 is Compass, following the list order.
    EXPECT_DOUBLE_EQ(*screen->heightForRow(*table, {0, 0}), 0.01);
    EXPECT_DOUBLE_EQ(*screen->heightForRow(*table, {0, 3}), 0.01);

    // The report leaves the filtered, the iCloud (switch off) and the passed warranty results out.
    std::vector<std::string> codes;
    // The report parameters are built straight from the stores. The trace prints the codes and the
    // stored app-code info to help when the list differs.
    const json body = TestReport().uni_reportParams();
    SCOPED_TRACE(body["codes"].dump() + " / " + DataManager::sharedInstance().getAppCodeInfo().value_or(json()).dump());
    for (const auto& entry : body["codes"])
        codes.push_back(entry["appPricePropertyCode"].get<std::string>());
    EXPECT_EQ(codes, std::vector<std::string>{"WIFI"});
}

TEST_F(QualityCheckRunTest, EmptyListNeverStartsAndShowsZeroOfZero)
{
    storeImei();
    setItems({});
    open();
    EXPECT_EQ(stepText(), "0/0");
    // A zero step count leaves the progress ring at 0 rather than a fraction.
    EXPECT_EQ(screen->statusView()->stepLayer()->strokeEnd(), 0.0);
    pressMainButton();
    settle(0.5);
    // A second press would go to the report if the first had marked the run done. It does neither.
    pressMainButton();
    settle(0.5);
    EXPECT_FALSE(screen->viewModel()->checking());
    EXPECT_EQ(footerTitle(), "开始检测");
    EXPECT_TRUE(requests("create-report").empty());
}

TEST_F(QualityCheckRunTest, UnknownClassResetsTheItemAndStopsTheRun)
{
    storeImei();
    // An unknown class name for the first item. The run stops there, so Bluetooth never starts.
    setItems({item(0x2000, "WIFI", "NoSuchTestService", "WIFI"), item(0x4000, "Bluetooth", "FakePassService", "蓝牙")});
    open();
    pressMainButton();
    settle(0.5);
    EXPECT_FALSE(screen->viewModel()->checking());
    // The row goes back to Untested rather than staying under test.
    EXPECT_EQ(screen->viewModel()->checkItems()[0]->status(), kQCStatusUntested);
    EXPECT_EQ(counters().passStarts, 0);
    EXPECT_TRUE(log.contains("NoSuchTestService"));
    EXPECT_EQ(footerTitle(), "开始检测");
    // Rows accept taps again (nothing is left under test).
    EXPECT_FALSE(screen->viewModel()->currentItem());
}

TEST_F(QualityCheckRunTest, WhenAskedTheRunLeavesOutUnbuiltItemsAndGoesOn)
{
    // This is a static switch. The Reset guard turns it off again when the scope ends, even if an
    // ASSERT returns early, so later tests see the default.
    ZQQualityCheckViewModel::setLeavesOutUnbuiltItems(true);
    struct Reset {
        ~Reset() { ZQQualityCheckViewModel::setLeavesOutUnbuiltItems(false); }
    } reset;
    storeImei();
    // A missing test first, and one last: the last one's row has nothing after it to move the run on.
    setItems({item(0x2000, "WIFI", "NoSuchTestService", "WIFI"), item(0x4000, "Bluetooth", "FakePassService", "蓝牙"),
              item(0x8000, "GPS", "NoSuchGpsService", "定位")});
    open();
    pressMainButton();
    ASSERT_TRUE(runToEnd());
    settle(0.5);
    // The missing tests are stored as not supported and kept out of the report; the next item ran.
    EXPECT_EQ(counters().passStarts, 1);
    // Unbuilt items are stored as kTestResultNotSupported and added to filterArray in list order.
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("WIFI"), kTestResultNotSupported);
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("GPS"), kTestResultNotSupported);
    EXPECT_EQ(Util::arrayForKey("filterArray").value_or(json::array()), json::array({"WIFI", "GPS"}));
    // All three items count as done: 3/3 and the report title.
    EXPECT_EQ(stepText(), "3/3");
    EXPECT_EQ(footerTitle(), "生成报告");
    EXPECT_TRUE(log.contains("NoSuchTestService"));

    // Each row shows what is stored for it (not supported: "无法检测"), none stays "检测中".
    const std::vector<std::pair<std::uint64_t, const char*>> rows = {
        {kQCStatusUnable, "无法检测"}, {kQCStatusPassed, nullptr}, {kQCStatusUnable, "无法检测"}};
    auto table = screen->tb();
    // Every cell must be free of "检测中". Rows with a given text must show it exactly once.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(screen->viewModel()->checkItems()[i]->status(), rows[i].first);
        auto cell = std::dynamic_pointer_cast<ZQQualityCheckItemCell>(table->cellForRow({0, static_cast<int>(i)}));
        ASSERT_TRUE(cell);
        const auto texts = uit::visibleTexts(cell->statusHolderView().get());
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "检测中"), 0) << testing::PrintToString(texts);
        if (rows[i].second) {
            EXPECT_EQ(std::count(texts.begin(), texts.end(), rows[i].second), 1) << testing::PrintToString(texts);
        }
    }
    uit::saveScreenshot(shotDir() / "qc-left-out-items.png");

    // The run is over: the main button goes to the report instead of starting the last item again.
    log.clear();
    // With the log cleared, this press must reach the report. The logs prove that the GPS class
    // was not looked up again.
    pressMainButton();
    settle(0.5);
    EXPECT_FALSE(log.contains("NoSuchGpsService")) << log.text();
    EXPECT_FALSE(log.contains("检测项没有回调")) << log.text();
    EXPECT_TRUE(log.contains("点击了生成报告按钮")) << log.text();
}

TEST_F(QualityCheckRunTest, PauseAndContinueRestartOnlyAServiceThatHasLostItsRun)
{
    struct Case {
        const char* name;
        bool retired; // a newer test took the live slot from the silent service
    };
    // Same steps for both cases. Only whether a newer service took the live slot during the pause
    // differs.
    for (const auto& c : {Case{"still working", false}, Case{"retired by a newer test", true}}) {
        SCOPED_TRACE(c.name);
        // Counters and results are reset so each case counts from zero.
        counters() = {};
        DataManager::sharedInstance().clearTestResult();
        storeImei();
        setItems({item(0x2000, "WIFI", "FakeSilentService", "WIFI")});
        open();
        pressMainButton();
        settle(0.5);
        // FakeSilentService never reports on its own, so the row stays Checking and the header
        // offers pause.
        EXPECT_EQ(counters().silentStarts, 1);
        EXPECT_EQ(screen->viewModel()->checkItems()[0]->status(), kQCStatusChecking);
        EXPECT_EQ(centerTitle(), "暂停检测");
        pressMainButton(); // pause
        settle(0.2);
        EXPECT_FALSE(screen->viewModel()->checking());
        if (c.retired)
            BaseTestService::obtain<FakePassService>();
        log.clear();
        pressMainButton(); // continue
        settle(0.2);
        if (c.retired) {
            // Its test is gone: the item runs again.
            EXPECT_EQ(counters().silentStarts, 2);
            EXPECT_TRUE(screen->viewModel()->checking());
            EXPECT_TRUE(log.contains("检测项没有回调")) << log.text();
        } else {
            // The service may be waiting for the operator: it is left alone and the press does nothing.
            EXPECT_EQ(counters().silentStarts, 1);
            EXPECT_EQ(counters().silentStops, 0);
            EXPECT_FALSE(screen->viewModel()->checking());
            EXPECT_TRUE(log.contains("currentItem checking")) << log.text();
            EXPECT_EQ(screen->viewModel()->checkItems()[0]->status(), kQCStatusChecking);
        }
        // The next case starts with an empty slot.
        if (auto live = BaseTestService::liveService())
            live->testPass();
        // The pass frees the live slot before the window is hidden.
        settle(0.2);
        window->setHidden(true);
    }
}

TEST_F(QualityCheckRunTest, SimBlocksSubmissionOnlyWithTheChannelSwitch)
{
    storeImei();
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    struct Case {
        const char* name;
        json channel;
        bool reportSent;
    };
    // The reminder alert shows in both cases. Only the channel value "1" withholds the report.
    for (const auto& c : {Case{"blocked", {{"isBlockBySIM", {"1"}}}, false}, Case{"reminder only", {{"isBlockBySIM", {"0"}}}, true}}) {
        SCOPED_TRACE(c.name);
        server->requestLog().clear();
        setChannel(c.channel);
        // The SIM is out during the run and is put back before the submit press, which raises the
        // alert.
        removeSim();
        DataManager::sharedInstance().clearTestResult();
        open();
        pressMainButton();
        ASSERT_TRUE(runToEnd());
        settle(0.3);
        insertSim();
        pressMainButton();
        settle(0.5);
        auto* alert = uit::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "SIM卡未移除，请及时移除");
        uit::tapAlertAction("知道了");
        if (c.reportSent)
            EXPECT_TRUE(waitFor([&] { return topName() == "TestReportResultViewController"; }));
        else
            settle(2.0);
        EXPECT_EQ(requests("create-report").size(), c.reportSent ? 1u : 0u);
        bool snapshot = false;
        for (const auto& e : server->requestLog().entries())
            snapshot |= e.method == "PUT";
        // The snapshot upload (PUT) happens only when the report goes out.
        EXPECT_EQ(snapshot, c.reportSent);
        window->setHidden(true);
    }
}

TEST_F(QualityCheckRunTest, TheDeviceNameGivesAnImeiOnlyInTheFormatStartUpTakes)
{
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    struct Case {
        const char* name;
        const char* stored; // nothing: the entry screen asks for the IMEI
    };
    // Refused: a short number, a trailing ";rm", an embedded newline, and a name with no slash.
    // Accepted: the spaced 15 digits, stored without spaces and without the "/A" that follows.
    for (const auto& c : {Case{"未清除的kelvo-zj设备/12345", nullptr},
                          Case{"已清除的kelvo-zj设备/35678910451234;rm", nullptr},
                          Case{"未清除的kelvo-zj设备/3567891045\n12345", nullptr},
                          Case{"已清除的kelvo-zj设备/35 6789 1045 12345/A", "356789104512345"},
                          Case{"未清除的kelvo-zj设备", nullptr}}) {
        SCOPED_TRACE(c.name);
        // IMEI is cleared before each case, so only the device name can fill it.
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
        DataManager::sharedInstance().clearTestResult();
        // The name is set on the handset before open() reads it.
        ASSERT_TRUE(host::device::Handset::current().apply(json{{"identity", {{"deviceName", c.name}}}}).ok());
        log.clear();
        open();
        if (c.stored) {
            EXPECT_EQ(Util::deStringValueForKey("IMEI"), c.stored);
        } else {
            EXPECT_TRUE(Util::isEmpty(Util::deStringValueForKey("IMEI")));
            pressMainButton();
            settle(0.5);
            EXPECT_EQ(topName(), "ZQIMEIViewController");
        }
        // A refused value is named in the log only masked.
        const bool refused = !c.stored && std::string(c.name).find('/') != std::string::npos;
        EXPECT_EQ(log.contains("设备名字中的IMEI不合格"), refused) << log.text();
        if (refused) {
            EXPECT_FALSE(log.contains("12345")) << log.text();
        }
        window->setHidden(true);
    }
}

TEST_F(QualityCheckRunTest, ImeiGateOpensTheEntryScreenAndRepeatsThePress)
{
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    struct Case {
        const char* name;
        json reply;
        bool accepted;
    };
    // In both cases the press opens the entry screen and no test starts. Only the server's answer
    // differs.
    for (const auto& c : {Case{"server says no", {{"code", 200}, {"data", false}}, false},
                          Case{"server says yes", {{"code", 200}, {"data", true}}, true}}) {
        SCOPED_TRACE(c.name);
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
        DataManager::sharedInstance().clearTestResult();
        server->requestLog().clear();
        setFixture("gateway/check_imei", c.reply);
        open();
        pressMainButton();
        settle(0.5);
        ASSERT_EQ(topName(), "ZQIMEIViewController");
        EXPECT_EQ(counters().passStarts, 0);
        auto entry = std::dynamic_pointer_cast<ZQIMEIViewController>(nav->viewControllers().back());
        ASSERT_TRUE(entry);
        // Submit stays disabled until there is text.
        EXPECT_FALSE(entry->submitButton()->isEnabled());
        entry->textField()->setText("35 6789 104512345");
        // updateSubmitState is called after setText so the button reflects the new text.
        entry->updateSubmitState();
        EXPECT_TRUE(entry->submitButton()->isEnabled());
        uit::saveScreenshot(shotDir() / "imei-entry.png");
        entry->submitButton()->sendActionsForControlEvents(host::ui::ControlEvent::TouchUpInside);
        // Waits either for the entry screen to leave or for the error HUD, so each outcome ends
        // the wait.
        ASSERT_TRUE(waitFor([&] {
            return topName() != "ZQIMEIViewController" || uit::hudState().kind == host::ui::HUDKind::Error;
        }));
        settle(0.5);
        auto checks = requests("check-imei");
        ASSERT_EQ(checks.size(), 1u);
        // "35 6789 104512345" goes out as imei=356789104512345, with its spaces removed.
        EXPECT_EQ(checks[0].query, "imei=356789104512345");
        if (c.accepted) {
            EXPECT_EQ(Util::deStringValueForKey("IMEI"), "356789104512345");
            // Acceptance stores the IMEI and the manual flag, then repeats the main-button press
            // to start the run.
            EXPECT_TRUE(Util::boolValueForKey("manualGetImei"));
            EXPECT_TRUE(screen->hasImei());
            // The press is repeated 0.2 s later: the run has started.
            EXPECT_TRUE(waitFor([&] { return counters().passStarts == 1; }));
            // The header subtitle shows the stored IMEI, checked by its leading "35678".
            EXPECT_NE(screen->statusView()->subTitle()->text().find("35678"), std::string::npos);
        } else {
            EXPECT_EQ(topName(), "ZQIMEIViewController");
            EXPECT_TRUE(Util::isEmpty(Util::deStringValueForKey("IMEI")));
            EXPECT_EQ(uit::hudState().status, "IMEI/SN校验失败");
        }
        window->setHidden(true);
    }
}

TEST_F(QualityCheckRunTest, ImeiEntryChecksTheFormatOnEveryIdiomBeforeStoring)
{
    struct Case {
        const char* name;
        host::ui::UserInterfaceIdiom idiom;
        std::string typed;
        bool stored;
        bool requested;
    };
    // Nine characters left after removing spaces are refused on phone and pad. A 12-character
    // serial on the pad is stored. With setSubmitClick set, no case sends check-imei.
    const Case cases[] = {
        {"phone, 9 left after the spaces", host::ui::UserInterfaceIdiom::Phone, "12345 678 9", false, false},
        {"pad, 9 left after the spaces", host::ui::UserInterfaceIdiom::Pad, "F2LZ K3MV N", false, false},
        {"pad, serial of 12", host::ui::UserInterfaceIdiom::Pad, "F2LZK3 MVN72J", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
        server->requestLog().clear();
        host::ui::ScreenMetrics metrics;
        metrics.idiom = c.idiom;
        // Each case installs a provider for its idiom and builds a fresh navigation stack and
        // window, so the entry screen lays out for that idiom.
        host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(metrics));
        nav = std::make_shared<host::ui::NavigationController>(std::make_shared<FakeHome>());
        window = host::ui::Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        auto entry = std::make_shared<ZQIMEIViewController>();
        std::optional<std::string> handed;
        entry->setSubmitClick([&](const std::string& value) { handed = value; });
        nav->pushViewController(entry, false);
        settle(0.2);
        entry->textField()->setText(c.typed);
        entry->updateSubmitState();
        // The button is enabled even for the refused input, so the format is checked on submit,
        // not on typing.
        ASSERT_TRUE(entry->submitButton()->isEnabled());
        entry->submitButton()->sendActionsForControlEvents(host::ui::ControlEvent::TouchUpInside);
        settle(0.5);
        EXPECT_EQ(!Util::isEmpty(Util::deStringValueForKey("IMEI")), c.stored);
        EXPECT_EQ(handed.has_value(), c.stored);
        EXPECT_EQ(!requests("check-imei").empty(), c.requested);
        if (c.stored) {
            // The callback receives the typed text with its spaces removed.
            EXPECT_EQ(*handed, ZQIMEIViewController::removingSpaces(c.typed));
        }
        window->setHidden(true);
    }
}

TEST_F(QualityCheckRunTest, RecheckClearsEverythingAndRunsAgain)
{
    storeImei();
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI"), item(0x4000, "Bluetooth", "FakePassService", "蓝牙")});
    open();
    pressMainButton();
    ASSERT_TRUE(runToEnd());
    settle(0.3);
    EXPECT_EQ(stepText(), "2/2");
    screen->reCheck();
    settle(0.3);
    auto* alert = uit::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "重新检测");
    uit::tapAlertAction("确认");
    // The confirm action clears the results and runs both items again: 2 starts from the first run
    // plus 2 give 4, and the steps return to 2/2.
    ASSERT_TRUE(waitFor([&] { return counters().passStarts == 4 && !screen->viewModel()->checking(); }));
    settle(0.3);
    EXPECT_EQ(stepText(), "2/2");
}

TEST_F(QualityCheckRunTest, RestartRestoresResultsAndTheReportScreenFromTheStores)
{
    storeImei();
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI"), item(0x4000, "Bluetooth", "FakePassService", "蓝牙")});
    open();
    pressMainButton();
    ASSERT_TRUE(runToEnd());
    settle(0.3);
    // The report screen was on top when the application went away: its keys are in the stores.
    auto report = std::make_shared<TestReportResultViewController>();
    report->setMStringUUID(std::string("QR20261214000001"));
    report->setIsConverted(std::string("0"));
    // saveData writes the keys that a restarted screen reads to push the report screen again.
    report->saveData();
    // Screen, navigation and window are dropped, and DataManager is reset next. Only the stores
    // carry state into the next open().
    screen.reset();
    nav.reset();
    window->setHidden(true);
    window.reset();
    // A new process knows only what the stores hold.
    host::AppEnvironment::current().resetSingleton<DataManager>();

    open();
    EXPECT_EQ(stepText(), "2/2");
    EXPECT_EQ(footerTitle(), "生成报告");
    // The report screen is pushed after opening, not at once, so time passes before the top is
    // checked.
    settle(1.0);
    ASSERT_EQ(topName(), "TestReportResultViewController");
    auto restored = std::dynamic_pointer_cast<TestReportResultViewController>(nav->viewControllers().back());
    EXPECT_EQ(restored->mStringUUID(), "QR20261214000001");
    EXPECT_EQ(restored->isConverted(), "0");
    // Opening it takes the restoration keys away until the next time the application leaves.
    EXPECT_FALSE(Util::stringValueForKey(kVCUUIdKey));
}

TEST_F(QualityCheckRunTest, RowTapsRetestOnlyWhatTheSwitchAllows)
{
    storeImei();
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI"), item(0x4000, "Bluetooth", "FakePassService", "蓝牙"),
              item(0x8000, "GPS", "FakePassService", "GPS")});
    // WIFI passed by a Test result, GPS by a Station result. Bluetooth has nothing stored.
    Util::enSaveForKeyWithIntValue("WIFI", 1);
    DataManager::sharedInstance().saveAppCodeResult(1, "WIFI", TestResultType::Test);
    Util::enSaveForKeyWithIntValue("GPS", 1);
    DataManager::sharedInstance().saveAppCodeResult(1, "GPS", TestResultType::Station);
    struct Case {
        const char* name;
        json channel;
        int row;
        int starts;
    };
    // With the switch off, only an already tested row re-tests. With it on, an untested row starts
    // too. A row the station decided never starts.
    const Case cases[] = {
        {"untested row, switch off", {{"canSelectDetectionItems", {"0"}}}, 1, 0},
        {"tested row, switch off: a re-test", {{"canSelectDetectionItems", {"0"}}}, 0, 1},
        {"untested row, switch on", {{"canSelectDetectionItems", {"1"}}}, 1, 1},
        {"row the station decided", {{"canSelectDetectionItems", {"1"}}}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setChannel(c.channel);
        open();
        // Counters are reset after open(), so only the tap's starts are counted.
        counters() = {};
        screen->didSelectRow(*screen->tb(), {0, c.row});
        settle(0.3);
        EXPECT_EQ(counters().passStarts, c.starts);
        // A single item started by a tap does not start the next one.
        EXPECT_FALSE(screen->viewModel()->checking());
        window->setHidden(true);
    }
}

TEST_F(QualityCheckRunTest, OperatorNumberGateAndItsNotification)
{
    storeImei();
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    // No station items are stored, so WIFI runs on the phone.
    Util::enSaveForKeyWithArray("AI_SUPPORT_ITEMS", json::array());
    open(true);
    // An operator number that another screen stored is not a request of this one.
    host::NotificationCenter::defaultCenter().post(kQCEmployeeNoInputOkNotification);
    settle(0.3);
    EXPECT_TRUE(requests("create-report").empty());

    pressMainButton();
    ASSERT_TRUE(runToEnd());
    settle(0.3);
    screen->prepareForSubmitReport(); // no operator number: the scanner would open (not in this build)
    settle(0.3);
    EXPECT_TRUE(requests("create-report").empty());
    EXPECT_TRUE(log.contains("ScanCodeViewController"));
    Util::enSaveForKeyWithStringValue("EmployeeNo", "2012345");
    // Storing the number and posting the notification submits once. The body carries "2012345".
    host::NotificationCenter::defaultCenter().post(kQCEmployeeNoInputOkNotification);
    // A second request while the first is in flight sends nothing more.
    screen->submitReport();
    ASSERT_TRUE(waitFor([&] { return topName() == "TestReportResultViewController"; }));
    settle(0.5);
    auto posts = requests("create-report");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(json::parse(posts[0].body)["employeeNo"], "2012345");
}

} // namespace
} // namespace qc_test
