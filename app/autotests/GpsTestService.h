#pragma once
// Decides the GPS item: the first location fix with valid accuracies passes. A check runs at the start
// and on every "shouldStartGPSCheck" (each return to the foreground); the fifth check fails the item.
// Location services off or access refused bring up an alert that sends the operator to the settings
// ("已打开"/"已设置" fail the item); access not yet decided is asked for. There is no time-out while
// waiting for a fix, and no station variant.
#include "app/core/BaseTestService.h"
#include "host/device/LocationManager.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/AlertController.h"

#include <memory>
#include <string_view>

inline constexpr std::string_view kShouldStartGPSCheckNotification = "shouldStartGPSCheck";

class GpsTestService : public BaseTestService, public host::device::LocationManagerDelegate {
public:
    GpsTestService();
    ~GpsTestService() override;

    void startTest() override;
    void stopTest() override;
    using BaseTestService::testFailed;

    // One check (also the observer of "shouldStartGPSCheck").
    void checkNow();

    void locationManagerDidUpdateLocations(host::device::LocationManager&,
                                           const std::vector<host::device::Location>& locations) override;
    void locationManagerDidChangeAuthorizationStatus(host::device::LocationManager&, int status) override;

    void showAuthAlert();
    void showLocationEnabledAlert();
    void goGpsSetting();
    void goPrivacySetting();

    const std::shared_ptr<host::device::LocationManager>& locationManager() const { return m_locationManager; }
    const std::shared_ptr<host::ui::AlertController>& alertVC() const { return m_alertVC; }
    const std::shared_ptr<host::ui::AlertController>& locationEnablAlertVC() const { return m_locationEnablAlertVC; }
    std::int32_t retryCheckCount() const { return mRetryCount; }
    bool isObservingChecks() const { return m_checkObserver.isActive(); }

    static constexpr int kMaxChecks = 4;

private:
    void schedule(std::string name, host::Seconds delay, void (*method)(GpsTestService&));
    void dismissAlerts();
    void present(const std::shared_ptr<host::ui::AlertController>& alert);
    std::shared_ptr<host::ui::AlertController> makeAlert(const std::string& message, const std::string& first,
                                                         const std::string& second, void (GpsTestService::*go)(),
                                                         std::shared_ptr<host::ui::AlertController> GpsTestService::*slot);

    std::shared_ptr<host::device::LocationManager> m_locationManager;
    std::shared_ptr<host::ui::AlertController> m_alertVC;
    std::shared_ptr<host::ui::AlertController> m_locationEnablAlertVC;
    host::ObserverToken m_checkObserver;
};
