/*
 * Checks whether the phone is on Wi-Fi through a retry chain on the main run loop. Each
 * refreshStatus counts a try and passes when an SSID and an IP address are both present or
 * reachability reports Wi-Fi; otherwise it queues another try, fails for the station, or shows the
 * operator alert. The reachability notification observed from startTest triggers further checks,
 * and m_isShowAlert halts the chain while the alert is up. stopTest cancels queued calls by name,
 * drops the observer and the alert, then reports to the station.
 */
#include "app/autotests/WifiTestService.h"

#include "app/autotests/ServiceAlert.h"
#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/StationNotifications.h"
#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "app/sharedui/WindowCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

namespace {

constexpr int kWifiMaxRetryCount = 3;

} // namespace

WifiTestService::WifiTestService() = default;

// Scheduled checks hold the service weakly: they lapse with it.
WifiTestService::~WifiTestService() = default;

void WifiTestService::schedule(std::string name, void (WifiTestService::*method)())
{
    std::weak_ptr<WifiTestService> weak = std::static_pointer_cast<WifiTestService>(shared_from_this());
    host::RunLoop::main().performAfterDelay(this, std::move(name), DataManager::delayOfNeedful(), [weak, method] {
        if (auto self = weak.lock())
            ((*self).*method)();
    });
}

void WifiTestService::cancelScheduled()
{
    auto& loop = host::RunLoop::main();
    loop.cancelPerforms(this, "refreshStatus");
    loop.cancelPerforms(this, "testPass");
    loop.cancelPerforms(this, "testFailed");
}

void WifiTestService::startTest()
{
    refreshStatus();
    // The first check above is not counted.
    mHasGotResult = false;
    mRetryCount = 0;
    m_isShowAlert = false;
    // Held weakly, so a notification that arrives after the service is gone does nothing.
    std::weak_ptr<WifiTestService> weak = std::static_pointer_cast<WifiTestService>(shared_from_this());
    m_reachableObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kTestWifiWhenReachableIsWiFiIfNeedNotification), [weak](const host::Notification& n) {
            if (auto self = weak.lock())
                self->beginTestWhenNofi(n);
        });
}

void WifiTestService::refreshStatus()
{
    ++mRetryCount;
    const auto ssid = Util::getWIFISSIDName();
    const std::string address = Util::getWIFIIPAddress();
    LOG_INFO("SSID name: {}, IPAddress: {}, retryCheckCount = {}", ssid.value_or("(null)"), address, mRetryCount);
    const bool reachableByWifi = host::device::Handset::current().reachability() == host::device::kReachabilityWiFi;
    LOG_INFO("{}", reachableByWifi ? "WIFI connected" : "WIFI disconnected");

    // Either signal is enough: with no SSID, a reachability of Wi-Fi still passes.
    const bool connected = (ssid && !address.empty()) || reachableByWifi;
    if (connected) {
        // Resetting on a pass gives a later check, triggered by a notification, a fresh count.
        mRetryCount = 0;
        hiddenAlert();
        schedule("testPass", &WifiTestService::testPass);
        host::RunLoop::main().cancelPerforms(this, "testFailed");
        return;
    }
    // While the alert is up retries stop; only a connected check or the alert's buttons move on.
    if (m_isShowAlert)
        return;
    if (mRetryCount < kWifiMaxRetryCount) {
        schedule("refreshStatus", &WifiTestService::refreshStatus);
        return;
    }
    // In station mode the third failure fails the item at once, and no alert is shown.
    if (robotCheck()) {
        testFailedWithType(TestResultType::Station);
        return;
    }
    // Reset so that once 去设置 clears the flag, a later check again gets three tries.
    mRetryCount = 0;
    m_isShowAlert = true;
    showAlert();
}

void WifiTestService::beginTestWhenNofi(const host::Notification&) { refreshStatus(); }

void WifiTestService::showAlert()
{
    using host::ui::AlertActionStyle;
    using service_alert::action;
    auto alert = host::ui::AlertController::create(ZQLocalized("请先打开WIFI，并连接热点"), "");
    alert->addAction(action(*this, localizableText("已设置"), AlertActionStyle::Default, [](WifiTestService& self) {
        self.testFailedWithType(TestResultType::Operator);
        // The verdict is final, so later reachability notifications are no longer observed.
        self.m_reachableObserver.remove();
    }));
    alert->addAction(action(*this, localizableText("去设置"), AlertActionStyle::Default, [](WifiTestService& self) {
        self.toWiFiSetting();
        // Clearing the flag lets the next notification, such as one on returning from settings,
        // run the retry chain again.
        self.m_isShowAlert = false;
        self.m_alertVC.reset();
    }));
    m_alertVC = alert;
    service_alert::presentOnFront(alert, true, "Wi-Fi");
}

void WifiTestService::hiddenAlert() { service_alert::dismissIfShown(m_alertVC, false); }

void WifiTestService::toWiFiSetting() { SystemSettings::openApplicationSettings(); }

void WifiTestService::testPass() { passAsMeasured(); }

void WifiTestService::checkWifiStatus()
{
    auto& phone = host::device::Handset::current();
    // Both must hold: a host that resolves over a path other than Wi-Fi still shows the alert.
    const bool answers = phone.resolveHost(kProbeHost).has_value() &&
                         phone.reachability() == host::device::kReachabilityWiFi;
    if (answers)
        refreshStatus();
    else
        showAlert();
}

void WifiTestService::stopTest()
{
    cancelScheduled();
    m_reachableObserver.remove();
    // A service stopped without a verdict leaves no alert behind whose buttons would do nothing.
    hiddenAlert();
    m_alertVC.reset();
    reportFinalResultToStation();
}
