/*
 * Exercises the Bluetooth check service against a simulated handset and clock. Each test sets the
 * radio's reported states, starts the service, advances time, then reads the delegate's verdict
 * codes, the stored result entry, any visible alert and the replies sent to the station. The
 * fixture's helpers drive the service from outside: a station operation with its own header, and a
 * return to the foreground that saves the stored flag before posting the check notification. Code
 * 1 is a pass and 2 a fail. The stored entry's second value is 1 for the test's own verdict, 2
 * after the operator's cancel and 3 in station mode.
 */
#include "AutoTestSupport.h"

#include "app/autotests/BlueToothTestService.h"

using namespace autotest;
using nlohmann::json;

namespace {

// The item id the service echoes back as itemId in its station replies.
constexpr std::int64_t kBluetoothId = 0x4000;

// A handset profile whose radio reports one state 0.1 s after start. For example, radio(4) reports
// state 4 at 0.1 s, well inside the 2 s the service waits for a first report.
json radio(int state) { return {{"bluetooth", {{"states", json::array({{{"after", 0.1}, {"state", state}}})}}}}; }

class BlueToothTestServiceTest : public AutoTestBench {
protected:
    // Made as the quality-check screen makes it, with the bench's recording delegate, and started
    // at once; station attaches the station mode data, so verdicts are also sent to the station.
    std::shared_ptr<BlueToothTestService> start(bool station = false)
    {
        auto service = make<BlueToothTestService>("BlueToothTestService", "Bluetooth", kBluetoothId, station);
        service->startTest();
        return service;
    }
    // The operation carries its own three-byte header, which the service must use in its answer
    // instead of the station header it was started with.
    void operation(int id)
    {
        host::NotificationCenter::defaultCenter().post(
            kHandlePCOperationNotification, nullptr,
            json{{std::string(kRobotHeaderKey), json::binary({9, 9, 9})},
                 {std::string(kOperationIdKey), id},
                 {std::string(kOperationDataKey), json::object()}});
    }
    // The flag is saved before the notification because the check made on the return depends on
    // it. The settings test shows that a radio report without the flag triggers no check, and that
    // the check clears the flag afterwards.
    void returnToForeground()
    {
        Util::saveForKeyWithBoolValue(kGpsConfigFromEnterForegroundKey, true);
        host::NotificationCenter::defaultCenter().post(kShouldStartBlueToothCheckNotification);
    }
};

TEST_F(BlueToothTestServiceTest, TheRadioStateDecides)
{
    // States 5 and 2 pass, and state 2 still logs an error line; every other state fails.
    struct Case {
        int state;
        bool passes;
        const char* logLine; // an error-level line naming the model
    } cases[] = {
        {5, true, nullptr},
        {2, true, "蓝牙服务不支持 iPhone 11"},
        {0, false, "需要弹框的蓝牙类型 未知 iPhone 11"},
        {1, false, "需要弹框的蓝牙类型 服务丢失 iPhone 11"},
        {3, false, "需要弹框的蓝牙类型 未授权 iPhone 11"},
        {4, false, "需要弹框的蓝牙类型 服务未打开 iPhone 11"},
    };
    // Every case runs in a fresh scoped environment with its own window, handset, log capture and
    // delegate, so the bench's shared window and delegate are not used, and the service is built
    // by hand instead of through make.
    for (bool station : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("state ") + std::to_string(c.state) + (station ? " station" : " operator"));
            host::ScopedAppEnvironment local;
            Util::createSettingsStoreIfAbsent();
            auto window = host::ui::Window::create();
            // The quality-check screen as root gives the alert somewhere to appear.
            window->setRootViewController(std::make_shared<ZQQualityCheckController>());
            window->makeKeyAndVisible();
            ASSERT_TRUE(host::device::Handset::current().apply(radio(c.state)).ok());
            LogCapture log;
            StationReplies replies;
            auto recorder = std::make_shared<RecordingDelegate>();
            auto service = host::ClassRegistry::shared().create<BlueToothTestService>("BlueToothTestService");
            auto item = std::make_shared<BaseTestItem>();
            item->setJsonKey(std::string("Bluetooth"));
            item->setAppTestId(kBluetoothId);
            service->setTestItem(item);
            service->setDelegate(recorder);
            if (station)
                service->setRobotData(robotData());
            service->startTest();
            // Three seconds covers both the report at 0.1 s and the 2 s limit for a state that
            // never settles.
            local.advance(host::Seconds(3));
            if (c.logLine) {
                EXPECT_TRUE(log.contains(c.logLine));
            }
            auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("Bluetooth");
            // Passing verdicts are stored with type 3 in station mode and 1 otherwise.
            const std::int64_t type = station ? 3 : 1;
            if (c.passes) {
                EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{1});
                ASSERT_TRUE(entry);
                EXPECT_EQ(entry->type(), type);
            } else if (station || c.state == 0) {
                // In station mode at once; an unknown state otherwise fails as the test's own verdict
                // when the first 2 s have passed (and the alert goes with the test).
                const std::int64_t failType = station ? 3 : 1;
                EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{2});
                ASSERT_TRUE(entry);
                EXPECT_EQ(entry->type(), failType);
                EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
            } else {
                // In operator mode states 1, 3 and 4 leave the verdict open: no code, no stored
                // entry, and an alert whose first action is a cancel.
                EXPECT_TRUE(recorder->codes.empty()) << "the alert waits for the operator";
                EXPECT_FALSE(entry);
                auto* alert = host::ui::testing::visibleAlert();
                ASSERT_NE(alert, nullptr);
                EXPECT_EQ(alert->alertTitle(), "请重启蓝牙连接");
                ASSERT_EQ(alert->actions().size(), 2u);
                EXPECT_EQ(alert->actions()[0]->title(), "取消");
                EXPECT_EQ(alert->actions()[0]->style(), host::ui::AlertActionStyle::Cancel);
                EXPECT_EQ(alert->actions()[1]->title(), "确定");
            }
            // Station mode sends exactly one reply, of type 5, carrying the result (1 or 2) and
            // the item id; operator mode sends none.
            if (station) {
                ASSERT_EQ(replies.replies.size(), 1u);
                EXPECT_EQ(replies.replies[0].payload,
                          (json{{"type", 5}, {"data", {{"result", c.passes ? 1 : 2}, {"itemId", kBluetoothId}}}}));
            } else {
                EXPECT_TRUE(replies.replies.empty());
            }
        }
    }
}

TEST_F(BlueToothTestServiceTest, NoReportWithinTwoSecondsFails)
{
    // An empty states array means the radio never reports: nothing has happened at 1.9 s, and by
    // 2.1 s the service has failed on its own with stored (2, 1).
    applyHandset({{"bluetooth", {{"states", json::array()}}}});
    LogCapture log;
    auto service = start();
    advance(1.9);
    EXPECT_TRUE(delegate->codes.empty());
    advance(0.2);
    EXPECT_TRUE(log.contains("CBManagerStateUnknown -> testFailed"));
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(stored("Bluetooth"), std::make_pair(2, std::int64_t{1}));
    // A report after the failure changes nothing.
    host::device::Handset::current().setBluetoothState(5);
    // The late state-5 report must neither add a second code nor overwrite the stored failure.
    advance(1);
    EXPECT_EQ(delegate->codes.size(), 1u);
    EXPECT_EQ(stored("Bluetooth").first, 2);
}

// Cancel at 0.5 s fails the item with the operator's type 2; the further 3 s show that no second
// verdict follows.
TEST_F(BlueToothTestServiceTest, CancelFailsAsTheOperatorsVerdict)
{
    applyHandset(radio(4));
    start();
    advance(0.5);
    ASSERT_TRUE(host::ui::testing::tapAlertAction("取消"));
    advance(3);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(stored("Bluetooth"), std::make_pair(2, std::int64_t{2}));
}

TEST_F(BlueToothTestServiceTest, SettingsAndTheReturnToTheForeground)
{
    applyHandset(radio(4));
    auto service = start();
    advance(0.5);
    ASSERT_TRUE(host::ui::testing::tapAlertAction("确定"));
    // The opened URL and the released alert are checked only after the loop has turned once past
    // the tap.
    turn();
    auto& phone = host::device::Handset::current();
    EXPECT_EQ(phone.openedURLs(), std::vector<std::string>{"App-Prefs:root=Bluetooth"});
    EXPECT_FALSE(service->isDisplayingAlert());
    EXPECT_EQ(service->alert(), nullptr);

    // Switched on in the settings: the report comes while the application is away; the check made on
    // the return uses it and clears the flag.
    phone.setBluetoothState(5);
    advance(0.5);
    EXPECT_TRUE(delegate->codes.empty()) << "a report without the return's flag does not check";
    // Only the return, with its flag, makes the check that sees the earlier state-5 report and
    // passes.
    phone.returnFromSettings();
    returnToForeground();
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_FALSE(Util::hasKeyInUserDefaults(kGpsConfigFromEnterForegroundKey));
}

// No notification is posted here. With the flag already saved, the state-5 report alone leads to a
// check and a pass, and retryCheckCount() must then read 2.
TEST_F(BlueToothTestServiceTest, AReportAfterTheReturnChecksAgain)
{
    applyHandset(radio(4));
    auto service = start();
    advance(0.5);
    ASSERT_TRUE(host::ui::testing::tapAlertAction("确定"));
    // The report arrives after the return's flag is set: it leads to a check of its own.
    Util::saveForKeyWithBoolValue(kGpsConfigFromEnterForegroundKey, true);
    host::device::Handset::current().setBluetoothState(5);
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(service->retryCheckCount(), 2);
}

// The alert still up from state 4 is dismissed once the return's check sees state 5, and the item
// passes.
TEST_F(BlueToothTestServiceTest, PoweredOnWhileTheAlertIsUpDismissesItAndPasses)
{
    applyHandset(radio(4));
    start();
    advance(0.5);
    ASSERT_NE(host::ui::testing::visibleAlert(), nullptr);
    host::device::Handset::current().setBluetoothState(5);
    turn(); // the report comes first; the return's check then sees it
    returnToForeground();
    advance(1);
    EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
}

TEST_F(BlueToothTestServiceTest, OlderSystemsOpenThePrefsPageOnlyWhenItCanBeOpened)
{
    // With system version 9.3, the confirm action opens the prefs: form of the settings URL
    // instead of App-Prefs:.
    applyHandset({{"identity", {{"systemVersion", "9.3"}}}});
    applyHandset(radio(4));
    start();
    advance(0.5);
    ASSERT_TRUE(host::ui::testing::tapAlertAction("确定"));
    EXPECT_EQ(host::device::Handset::current().openedURLs(), std::vector<std::string>{"prefs:root=Bluetooth"});

    // A fresh environment where only http can be opened, so gotoBlueToothSetting, called without
    // any test running, opens nothing.
    host::ScopedAppEnvironment local;
    Util::createSettingsStoreIfAbsent();
    ASSERT_TRUE(host::device::Handset::current()
                    .apply(json{{"identity", {{"systemVersion", "9.3"}}}, {"openableSchemes", {"http"}}})
                    .ok());
    BlueToothTestService::obtain<BlueToothTestService>()->gotoBlueToothSetting();
    EXPECT_TRUE(host::device::Handset::current().openedURLs().empty());
}

TEST_F(BlueToothTestServiceTest, AStationOperationFailsTheItemAndIsAnswered)
{
    // Operation 1009 fails the item with station type 3.
    StationReplies replies;
    auto service = start(true);
    operation(1009);
    advance(1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(stored("Bluetooth"), std::make_pair(2, std::int64_t{3}));
    // Two replies in order: first a type 6 answer to the operation, with its own header and text
    // indented by four spaces; then the type 5 result for the item, under the station header.
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[0].payload, (json{{"type", 6}, {"data", {{"result", 1}, {"operationId", 1009}}}}));
    EXPECT_EQ(replies.replies[0].header, (std::vector<std::uint8_t>{9, 9, 9}));
    EXPECT_EQ(replies.replies[0].text, replies.replies[0].payload.dump(4)) << "pretty-printed";
    EXPECT_EQ(replies.replies[1].payload, (json{{"type", 5}, {"data", {{"result", 2}, {"itemId", kBluetoothId}}}}));
    EXPECT_EQ(replies.replies[1].header, kStationHeader);
    // The station's done-results dictionary records 2 under the item key.
    auto done = Util::dicForKey("aiRobotDoneResultsKey");
    ASSERT_TRUE(done);
    EXPECT_EQ(host::value::intOf(*done, "Bluetooth"), 2);
}

TEST_F(BlueToothTestServiceTest, StoppingReleasesTheCentralAndTheObservers)
{
    applyHandset(radio(4));
    auto service = start();
    advance(0.5);
    ASSERT_NE(host::ui::testing::visibleAlert(), nullptr);
    // Creating another service by class name is enough, once the loop turns, to dismiss this
    // service's alert. After that, the return, an operation and a state-5 report all produce no
    // verdict, and the stored value stays 0.
    auto other = host::ClassRegistry::shared().create<BaseTestService>("SimTestService");
    turn();
    EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
    returnToForeground();
    operation(1001);
    host::device::Handset::current().setBluetoothState(5);
    advance(3);
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(stored("Bluetooth").first, 0);
}

} // namespace
