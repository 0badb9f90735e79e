#pragma once
// Decides the Bluetooth item from the central manager's state: the radio must be on (hardware that
// has no Bluetooth service passes). Checks the first state report, and again on the report or check
// that follows a return to the foreground; a radio that is off, unauthorised, resetting or unknown
// brings up an alert that sends the operator to the Bluetooth settings ("取消" fails the item as the
// operator's verdict). No report within 2 s fails the item. In station mode no alert shows, verdicts
// carry the station's type, any station operation fails the item, and the result goes to the station
// when the service stops.
#include "app/core/BaseTestService.h"
#include "host/device/BluetoothCentral.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/AlertController.h"

#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kShouldStartBlueToothCheckNotification = "shouldStartBlueToothCheck";
// Plain flag the application sets on every return to the foreground.
inline constexpr std::string_view kGpsConfigFromEnterForegroundKey = "GpsConfig_fromEnterForeground";

class BlueToothTestService : public BaseTestService {
public:
    BlueToothTestService();
    ~BlueToothTestService() override;

    void startTest() override;
    void stopTest() override;
    void testPass() override;
    using BaseTestService::testFailed;

    // The central manager, made on first use; its reports reach centralManagerDidUpdateState.
    const std::shared_ptr<host::device::BluetoothCentral>& centralManager();
    void centralManagerDidUpdateState(int state);
    void checkBlueToothStatus();
    // The decision on the last reported state.
    void zenko_checkBlueToothStatus();
    void gotoBlueToothSetting();
    void handlePCOperation(const host::Notification& notification);

    int peripheralState() const { return m_peripheralState; }
    bool hasGoCallback() const { return m_hasGoCallback; }
    bool isDisplayingAlert() const { return m_isDisplayingAlert; }
    const std::shared_ptr<host::ui::AlertController>& alert() const { return m_alert; }
    const std::string& platform() const { return m_platform; }
    std::int32_t retryCheckCount() const { return mRetryCount; }

    static constexpr double kFirstReportTimeout = 2.0;

private:
    void schedule(std::string name, void (BlueToothTestService::*method)());
    void dismissAlert();
    void presentAlert();

    std::shared_ptr<host::device::BluetoothCentral> m_centralManager;
    int m_peripheralState = 0;
    bool m_hasGoCallback = false;
    bool m_isDisplayingAlert = false;
    std::shared_ptr<host::ui::AlertController> m_alert;
    std::string m_platform;
    host::ObserverToken m_foregroundObserver;
    host::ObserverToken m_operationObserver;
};
