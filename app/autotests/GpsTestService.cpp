/*
 * Decides the location test through a counted check. startTest observes the re-check notification
 * and runs checkNow once. Each check shows one of two settings alerts, asks for permission, or
 * starts location updates. The delegate callbacks then pass on a fix with valid accuracies or fail
 * on a refused permission. Pass and fail are delayed by DataManager::delayOfNeedful() under names
 * that stopTest cancels. The two alert slots are shared state: at most one alert is held at a
 * time, and an alert's second button empties its own slot.
 */
#include "app/autotests/GpsTestService.h"

#include "app/autotests/BlueToothTestService.h"
#include "app/autotests/ServiceAlert.h"
#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "app/sharedui/WindowCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/HandsetProfile.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

using host::device::LocationManager;

namespace {

// The message with the application's name in place of its "%@".
std::string withAppName(std::string text)
{
    const std::string name = host::Bundle::main().bundleName();
    // Only the first "%@" is replaced; a message without one comes back unchanged.
    if (auto at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace

GpsTestService::GpsTestService() = default;

// Releasing the location manager stops its updates; the observer token ends the observation.
GpsTestService::~GpsTestService() = default;

void GpsTestService::schedule(std::string name, host::Seconds delay, void (*method)(GpsTestService&))
{
    // Gives a named, cancellable delayed call that is dropped if the service has been released
    // before it fires.
    std::weak_ptr<GpsTestService> weak = std::static_pointer_cast<GpsTestService>(shared_from_this());
    host::RunLoop::main().performAfterDelay(this, std::move(name), delay, [weak, method] {
        if (auto self = weak.lock())
            method(*self);
    });
}

void GpsTestService::startTest()
{
    std::weak_ptr<GpsTestService> weak = std::static_pointer_cast<GpsTestService>(shared_from_this());
    m_checkObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kShouldStartGPSCheckNotification), [weak](const host::Notification&) {
            if (auto self = weak.lock())
                self->checkNow();
        });
    checkNow();
}

void GpsTestService::checkNow()
{
    // The count rises before the test. Checks with old values 0 to 3 go ahead, and the fifth call
    // (old value 4, equal to kMaxChecks) schedules the failure instead.
    const int old = mRetryCount++;
    if (old >= kMaxChecks) {
        schedule("testFailed", DataManager::delayOfNeedful(), [](GpsTestService& s) { s.testFailed(); });
        return;
    }
    // Clearing the foreground flag matters because locationManagerDidChangeAuthorizationStatus
    // returns early while it is set; once cleared, later status changes are handled.
    if (Util::boolValueForKey(kGpsConfigFromEnterForegroundKey))
        Util::removeValueForKey(kGpsConfigFromEnterForegroundKey);
    if (!LocationManager::locationServicesEnabled()) {
        showLocationEnabledAlert();
        return;
    }
    // Each check replaces the manager of any earlier check.
    m_locationManager = LocationManager::create();
    m_locationManager->setDesiredAccuracy(host::device::kLocationAccuracyBest);
    m_locationManager->setDistanceFilter(100);
    const int status = LocationManager::authorizationStatus();
    auto self = std::static_pointer_cast<GpsTestService>(shared_from_this());
    // Permission not yet decided: the answer arrives in
    // locationManagerDidChangeAuthorizationStatus, which starts updates on consent.
    if (status == host::device::kPermissionNotDetermined) {
        m_locationManager->setDelegate(self);
        m_locationManager->requestWhenInUseAuthorization();
        return;
    }
    if (status != host::device::kLocationAuthorizedAlways && status != host::device::kLocationAuthorizedWhenInUse) {
        showAuthAlert();
        return;
    }
    m_locationManager->setDelegate(self);
    m_locationManager->startUpdatingLocation();
    std::weak_ptr<GpsTestService> weak = self;
    // On the next main-queue turn, this dismisses an alert left over from an earlier check, now
    // that access is confirmed.
    host::DispatchQueue::main().async([weak] {
        if (auto me = weak.lock())
            me->dismissAlerts();
    });
}

void GpsTestService::dismissAlerts()
{
    for (auto* slot : {&m_alertVC, &m_locationEnablAlertVC})
        service_alert::dismissIfShown(*slot, true);
}

void GpsTestService::locationManagerDidUpdateLocations(LocationManager&, const std::vector<host::device::Location>& locations)
{
    if (locations.empty())
        return;
    // Only the newest fix counts. A negative accuracy marks it invalid, and the service then waits
    // for the next update.
    const auto& fix = locations.back();
    if (fix.verticalAccuracy < 0 || fix.horizontalAccuracy < 0)
        return;
    schedule("testPass", DataManager::delayOfNeedful(), [](GpsTestService& s) { s.testPass(); });
}

void GpsTestService::locationManagerDidChangeAuthorizationStatus(LocationManager& manager, int status)
{
    if (Util::boolValueForKey(kGpsConfigFromEnterForegroundKey))
        return;
    if (status == host::device::kLocationAuthorizedAlways || status == host::device::kLocationAuthorizedWhenInUse) {
        manager.setDelegate(std::static_pointer_cast<GpsTestService>(shared_from_this()));
        manager.startUpdatingLocation();
    } else if (status != host::device::kPermissionNotDetermined) {
        schedule("testFailed", DataManager::delayOfNeedful(), [](GpsTestService& s) { s.testFailed(); });
    }
}

std::shared_ptr<host::ui::AlertController> GpsTestService::makeAlert(
    const std::string& message, const std::string& first, const std::string& second, void (GpsTestService::*go)(),
    std::shared_ptr<host::ui::AlertController> GpsTestService::*slot)
{
    using service_alert::action;
    auto alert = host::ui::AlertController::create(ZQLocalized("提示"), message);
    // The first button fails the test and detaches the delegate, so no later fix can pass it.
    alert->addAction(action(*this, first, host::ui::AlertActionStyle::Default, [](GpsTestService& self) {
        self.testFailed();
        if (self.m_locationManager)
            self.m_locationManager->setDelegate({});
    }));
    // The second button calls go to open a settings page, then empties slot, the member pointer to
    // this alert's own field, so a later check may show an alert again.
    alert->addAction(action(*this, second, host::ui::AlertActionStyle::Default, [go, slot](GpsTestService& self) {
        (self.*go)();
        (self.*slot).reset();
    }));
    return alert;
}

void GpsTestService::present(const std::shared_ptr<host::ui::AlertController>& alert)
{
    // The predicate is true when the given alert is held in either slot.
    service_alert::presentNextTurn(*this, alert, "location", [](GpsTestService& self, const auto& shown) {
        return self.m_alertVC == shown || self.m_locationEnablAlertVC == shown;
    });
}

void GpsTestService::showAuthAlert()
{
    // If either slot is set, an alert is already up or pending, so a repeated check shows nothing
    // new.
    if (m_alertVC || m_locationEnablAlertVC)
        return;
    const std::string message = withAppName(ZQLocalized("请在\"设置-隐私-定位服务\"选项中，允许%@访问你的位置，立刻开启"));
    m_alertVC = makeAlert(message, localizableText("已设置"), localizableText("去设置"), &GpsTestService::goGpsSetting,
                          &GpsTestService::m_alertVC);
    present(m_alertVC);
}

void GpsTestService::showLocationEnabledAlert()
{
    if (m_alertVC || m_locationEnablAlertVC)
        return;
    const std::string message = withAppName(ZQLocalized("请在\"设置-隐私\"选项中，开启手机的定位功能，并允许%@访问你的位置"));
    m_locationEnablAlertVC = makeAlert(message, localizableText("已打开"), localizableText("去打开"),
                                       &GpsTestService::goPrivacySetting,
                                       &GpsTestService::m_locationEnablAlertVC);
    present(m_locationEnablAlertVC);
}

void GpsTestService::goGpsSetting() { SystemSettings::openApplicationSettings(); }

void GpsTestService::goPrivacySetting() { SystemSettings::openSettingsPage("privacy"); }

void GpsTestService::stopTest()
{
    // The observer is removed first, so no re-check can start during the teardown below.
    m_checkObserver.remove();
    auto& loop = host::RunLoop::main();
    loop.cancelPerforms(this, "testPass");
    loop.cancelPerforms(this, "testFailed");
    // A new manager in place of the running one: releasing it stops its updates.
    m_locationManager = LocationManager::create();
    m_locationManager->stopUpdatingLocation();
    dismissAlerts();
    m_alertVC.reset();
    m_locationEnablAlertVC.reset();
}
