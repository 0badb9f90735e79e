/*
 * Switches the handset's proximity monitoring on around an observer of its state-change
 * notification, and off again when the observer is removed. Each notification that finds the
 * sensor not near runs the success block, while a near state only logs; pSensorTestEnd removes the
 * token that pSensorTestStart stored.
 */
#include "app/autotests/PSensorTestService.h"

#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"

PSensorTestService::PSensorTestService() = default;

PSensorTestService::~PSensorTestService() = default;

void PSensorTestService::pSensorTestStart()
{
    host::device::Handset::current().setProximityMonitoringEnabled(true);
    m_stateObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kDeviceProximityStateDidChangeNotification),
        [this](const host::Notification& n) { sensorStateChange(n); });
}

void PSensorTestService::pSensorTestEnd()
{
    host::device::Handset::current().setProximityMonitoringEnabled(false);
    m_stateObserver.remove();
}

bool PSensorTestService::checkProximityAvailable() { return Util::proximityAvailable(); }

void PSensorTestService::sensorStateChange(const host::Notification&)
{
    // The notification's contents are not used; the state is read afresh from the handset.
    if (host::device::Handset::current().proximityState()) {
        LOG_INFO("距离感应器失败：Device is close to user");
        return;
    }
    if (m_successedBlock)
        m_successedBlock();
    LOG_INFO("Device is not close to user");
}
