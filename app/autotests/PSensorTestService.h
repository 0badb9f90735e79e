#pragma once
// Watches the proximity sensor for the proximity screen: calls its block each time the sensor reports
// that nothing is near any more (covering alone does nothing).
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Object.h"

#include <functional>

class PSensorTestService : public host::Object {
public:
    PSensorTestService();
    ~PSensorTestService() override;

    // Switches proximity monitoring on and observes the sensor's state changes.
    void pSensorTestStart();
    // Switches monitoring off and stops observing.
    void pSensorTestEnd();
    // Whether the phone has the sensor (monitoring can be switched on).
    bool checkProximityAvailable();

    const std::function<void()>& successedBlock() const { return m_successedBlock; }
    void setSuccessedBlock(std::function<void()> block) { m_successedBlock = std::move(block); }

    void sensorStateChange(const host::Notification& notification);

private:
    std::function<void()> m_successedBlock;
    host::ObserverToken m_stateObserver;
};
