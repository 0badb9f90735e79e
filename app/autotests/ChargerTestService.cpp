/*
 * Polls the battery once a second from start until end and calls the stored block the first time
 * the phone reads as charging or full.
 */
#include "app/autotests/ChargerTestService.h"

#include "host/device/Handset.h"
#include "host/foundation/Log.h"

#include <array>
#include <cstdio>

ChargerTestService::ChargerTestService() = default;

ChargerTestService::~ChargerTestService() = default;

void ChargerTestService::chargerTestStart()
{
    LOG_INFO("charge test start");
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The timer captures both this and a weak reference. Locking the weak reference keeps the
    // service alive while a poll runs.
    m_refreshTimer = host::Timer::scheduled(host::Seconds(kPollInterval), true, [this, weak](host::Timer&) {
        // The timer is a member: it cannot outlive the service, but keep the service alive for the poll.
        auto keep = weak.lock();
        refreshBatteryInfo();
    });
}

void ChargerTestService::chargerTestEnd()
{
    LOG_INFO("charge test end");
    // Monitoring is switched off only when a timer existed, so a second end, or an end with no
    // start, does nothing.
    if (!m_refreshTimer)
        return;
    m_refreshTimer->invalidate();
    m_refreshTimer.reset();
    host::device::Handset::current().setBatteryMonitoringEnabled(false);
}

void ChargerTestService::initBatteryInfo()
{
    auto& phone = host::device::Handset::current();
    // Each poll enables monitoring again before reading, so the state and level are current.
    phone.setBatteryMonitoringEnabled(true);
    const auto state = phone.batteryState();
    const double level = phone.batteryLevel();
    static constexpr std::array<const char*, 4> kNames = {"Battery status is unknown.", "Battery is in use.",
                                                          "Battery is charging.", "Battery is fully charged."};
    const auto index = static_cast<std::size_t>(state);
    char percent[32];
    // Level is a fraction: 0.47 prints as "47%".
    std::snprintf(percent, sizeof percent, "%0.0f%%", level * 100);
    LOG_INFO("充电功能测试：{} ({})", index < kNames.size() ? kNames[index] : "", percent);
    m_isCharging = state == host::device::BatteryState::Charging || state == host::device::BatteryState::Full;
}

void ChargerTestService::refreshBatteryInfo()
{
    initBatteryInfo();
    if (!m_isCharging)
        return;
    if (m_hasGotResult) {
        LOG_INFO("充电已检测");
        return;
    }
    // With no block set nothing latches, so a block set later can still fire on a later poll.
    if (!m_chargeTestSuccessed)
        return;
    LOG_INFO("检测充电已通过");
    m_hasGotResult = true;
    m_chargeTestSuccessed();
}
