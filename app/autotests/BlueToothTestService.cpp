/*
 * Checks the Bluetooth state during the quality-check run. startTest subscribes to the foreground
 * and PC-operation notifications and creates the central, whose state reports trigger a delayed
 * check. A timeout fails the test when no usable report has arrived. The check passes on
 * powered-on or unsupported. For any other state it fails for a robot station, or shows an alert
 * for a person. Every callback and delayed call holds the service weakly. stopTest cancels the
 * named delayed calls, removes the observers and drops the central.
 */
#include "app/autotests/BlueToothTestService.h"

#include "app/autotests/ServiceAlert.h"
#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "app/sharedui/WindowCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"

BlueToothTestService::BlueToothTestService() = default;

// Scheduled checks hold the service weakly: they lapse with it.
BlueToothTestService::~BlueToothTestService() = default;

// Delayed calls are keyed by this object and the name, which is what lets stopTest cancel them by
// the same names.
void BlueToothTestService::schedule(std::string name, void (BlueToothTestService::*method)())
{
    std::weak_ptr<BlueToothTestService> weak = std::static_pointer_cast<BlueToothTestService>(shared_from_this());
    host::RunLoop::main().performAfterDelay(this, std::move(name), DataManager::delayOfNeedful(), [weak, method] {
        if (auto self = weak.lock())
            ((*self).*method)();
    });
}

// The central is made on first use. Its state callback holds the service weakly so it cannot keep
// the service alive.
const std::shared_ptr<host::device::BluetoothCentral>& BlueToothTestService::centralManager()
{
    if (!m_centralManager) {
        std::weak_ptr<BlueToothTestService> weak = std::static_pointer_cast<BlueToothTestService>(shared_from_this());
        m_centralManager = host::device::Handset::current().makeBluetoothCentral([weak](int state) {
            if (auto self = weak.lock())
                self->centralManagerDidUpdateState(state);
        });
    }
    return m_centralManager;
}

void BlueToothTestService::startTest()
{
    m_platform = Util::platformString();
    std::weak_ptr<BlueToothTestService> weak = std::static_pointer_cast<BlueToothTestService>(shared_from_this());
    auto& center = host::NotificationCenter::defaultCenter();
    m_foregroundObserver = center.addObserver(std::string(kShouldStartBlueToothCheckNotification),
                                              [weak](const host::Notification&) {
                                                  if (auto self = weak.lock())
                                                      self->checkBlueToothStatus();
                                              });
    m_operationObserver = center.addObserver(std::string(kHandlePCOperationNotification),
                                             [weak](const host::Notification& n) {
                                                 if (auto self = weak.lock())
                                                     self->handlePCOperation(n);
                                             });
    mRetryCount = 0;
    // Calling centralManager() here also creates the central, and its first state report starts
    // the check.
    centralManager()->stopScan();
    host::DispatchQueue::main().after(host::Seconds(kFirstReportTimeout), [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The test fails when the central is gone, still reports an unknown state, or has sent no
        // report within the timeout.
        if (!self->m_centralManager || self->m_centralManager->state() == host::device::kBluetoothStateUnknown || !self->m_hasGoCallback) {
            LOG_INFO("CBManagerStateUnknown -> testFailed");
            self->testFailed();
        }
    });
}

void BlueToothTestService::centralManagerDidUpdateState(int state)
{
    LOG_INFO("CBManagerState = {}", state);
    // A state above powered-on is not stored, but it still counts as a report.
    if (state <= host::device::kBluetoothStatePoweredOn)
        m_peripheralState = state;
    m_hasGoCallback = true;
    // Only the first report, or one after a return to the foreground, leads to a check.
    if (!Util::boolValueForKey(kGpsConfigFromEnterForegroundKey) && mRetryCount != 0)
        return;
    schedule("checkBlueToothStatus", &BlueToothTestService::checkBlueToothStatus);
}

void BlueToothTestService::checkBlueToothStatus() { zenko_checkBlueToothStatus(); }

void BlueToothTestService::zenko_checkBlueToothStatus()
{
    // The foreground flag is cleared and the count raised, so only one check follows each return
    // to the foreground.
    if (Util::boolValueForKey(kGpsConfigFromEnterForegroundKey))
        Util::removeValueForKey(kGpsConfigFromEnterForegroundKey);
    ++mRetryCount;
    switch (m_peripheralState) {
    case host::device::kBluetoothStatePoweredOn:
        dismissAlert();
        schedule("testPass", &BlueToothTestService::testPass);
        return;
    case host::device::kBluetoothStateUnsupported:
        LOG_ERROR("蓝牙服务不支持 {}", m_platform);
        schedule("testPass", &BlueToothTestService::testPass);
        return;
    case host::device::kBluetoothStateUnknown: LOG_ERROR("需要弹框的蓝牙类型 未知 {}", m_platform); break;
    case host::device::kBluetoothStateResetting: LOG_ERROR("需要弹框的蓝牙类型 服务丢失 {}", m_platform); break;
    case host::device::kBluetoothStateUnauthorized: LOG_ERROR("需要弹框的蓝牙类型 未授权 {}", m_platform); break;
    case host::device::kBluetoothStatePoweredOff: LOG_ERROR("需要弹框的蓝牙类型 服务未打开 {}", m_platform); break;
    default: break;
    }
    // When the alert is already up, the check only logs the state.
    if (m_isDisplayingAlert)
        return;
    // A robot station cannot answer an alert, so the test fails with the Station type instead.
    if (robotCheck()) {
        testFailedWithType(TestResultType::Station);
        return;
    }
    presentAlert();
}

void BlueToothTestService::presentAlert()
{
    using host::ui::AlertActionStyle;
    using service_alert::action;
    m_isDisplayingAlert = true;
    auto alert = host::ui::AlertController::create(ZQLocalized("请重启蓝牙连接"), "");
    // Cancel fails the test as an operator result. Both buttons clear the displaying flag and the
    // alert reference, so a later check can show a new alert.
    alert->addAction(action(*this, localizableText("取消"), AlertActionStyle::Cancel, [](BlueToothTestService& self) {
        self.testFailedWithType(TestResultType::Operator);
        self.m_isDisplayingAlert = false;
        self.m_alert.reset();
    }));
    // Confirm opens the Bluetooth settings and sets no result, so the test waits for the next
    // check.
    alert->addAction(action(*this, localizableText("确定"), AlertActionStyle::Default, [](BlueToothTestService& self) {
        self.gotoBlueToothSetting();
        self.m_isDisplayingAlert = false;
        self.m_alert.reset();
    }));
    m_alert = alert;
    service_alert::presentOnFront(alert, false, "Bluetooth");
}

void BlueToothTestService::dismissAlert() { service_alert::dismissIfShown(m_alert, false); }

void BlueToothTestService::gotoBlueToothSetting() { SystemSettings::openSettingsPage("Bluetooth"); }

void BlueToothTestService::handlePCOperation(const host::Notification& notification)
{
    testFailedWithType(TestResultType::Station);
    // The reply code 1 goes back with the operation id taken from the notification.
    sendResToPC(station_reply::headerOf(notification.userInfo),
                station_reply::operationReply(1, host::value::intOf(notification.userInfo, kOperationIdKey)));
    // The AI result is saved only when the test item has a JSON key.
    if (const auto& item = testItem(); item && item->jsonKey())
        DataManager::sharedInstance().saveAiResults(2, kTestResultAbnormal, *item->jsonKey());
}

void BlueToothTestService::testPass() { passAsMeasured(); }

void BlueToothTestService::stopTest()
{
    dismissAlert();
    m_alert.reset();
    auto& loop = host::RunLoop::main();
    // These names match the ones passed to schedule, so pending checks and passes do not fire
    // after the test ends.
    loop.cancelPerforms(this, "checkBlueToothStatus");
    loop.cancelPerforms(this, "testPass");
    loop.cancelPerforms(this, "testFailed");
    m_foregroundObserver.remove();
    m_operationObserver.remove();
    // Later reports must not check again (and show an alert) for a test that has ended.
    m_centralManager.reset();
    reportFinalResultToStation();
}
