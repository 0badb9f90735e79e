#pragma once
// Decides the Wi-Fi item: the phone passes when it is joined to a Wi-Fi network. A first check at the
// start, three quick re-checks on the following turns of the run loop, then an alert that sends the
// operator to the settings (its "已设置" fails the item as the operator's verdict); every later
// "TestWifiWhenReachableIsWiFiIfNeed" (a change to Wi-Fi, a return to the foreground) checks again.
// In station mode no alert shows, verdicts carry the station's type and the result goes to the
// station when the service stops.
#include "app/core/BaseTestService.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/AlertController.h"

#include <memory>
#include <string_view>

inline constexpr std::string_view kTestWifiWhenReachableIsWiFiIfNeedNotification = "TestWifiWhenReachableIsWiFiIfNeed";

class WifiTestService : public BaseTestService {
public:
    WifiTestService();
    ~WifiTestService() override;

    void startTest() override;
    void stopTest() override;
    void testPass() override;
    using BaseTestService::testFailed;

    // One check: passes when connected; otherwise re-checks, or shows the alert (fails in station mode).
    void refreshStatus();
    void beginTestWhenNofi(const host::Notification& notification);
    void showAlert();
    void hiddenAlert();
    void toWiFiSetting();
    // Probes a public web host and checks again when it answers over Wi-Fi, else shows the alert.
    void checkWifiStatus();

    bool isShowAlert() const { return m_isShowAlert; }
    const std::shared_ptr<host::ui::AlertController>& alertVC() const { return m_alertVC; }
    std::int32_t retryCheckCount() const { return mRetryCount; }
    bool isObservingReachability() const { return m_reachableObserver.isActive(); }

    // The host checkWifiStatus probes.
    static constexpr std::string_view kProbeHost = "www.example.com";

private:
    void schedule(std::string name, void (WifiTestService::*method)());
    void cancelScheduled();

    bool m_isShowAlert = false;
    std::shared_ptr<host::ui::AlertController> m_alertVC;
    host::ObserverToken m_reachableObserver;
};
