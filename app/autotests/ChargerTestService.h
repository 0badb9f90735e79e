#pragma once
// Watches the battery for the charger screen: polls it every second while started and calls the
// block once, the first time the phone is charging (or full on the cable). Gives no verdict itself.
#include "host/foundation/Object.h"
#include "host/foundation/Timer.h"

#include <functional>
#include <memory>

class ChargerTestService : public host::Object {
public:
    ChargerTestService();
    ~ChargerTestService() override;

    void chargerTestStart();
    void chargerTestEnd();
    void setChargeTestSuccessed(std::function<void()> block) { m_chargeTestSuccessed = std::move(block); }

    // One poll of the battery (the timer's work).
    void refreshBatteryInfo();

    bool isCharging() const { return m_isCharging; }
    bool hasGotResult() const { return m_hasGotResult; }
    bool isPolling() const { return m_refreshTimer != nullptr; }

    static constexpr double kPollInterval = 1.0;

private:
    void initBatteryInfo();

    std::unique_ptr<host::Timer> m_refreshTimer;
    std::function<void()> m_chargeTestSuccessed;
    bool m_isCharging = false;
    bool m_hasGotResult = false;
};
