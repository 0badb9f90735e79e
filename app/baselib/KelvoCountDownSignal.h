#pragma once
// The base library's countdown (kelvo_signalForCountDownTime:interval:): a shared timer signal on the
// main run loop that sends total, total - 1, ... 0, one interval apart (the first one interval after
// the first subscriber came), then completes. Later subscribers get only the values still to come;
// the countdown stops when every subscriber has gone.
#include "host/foundation/IntervalSignal.h"

#include <cstdint>
#include <functional>
#include <memory>

class KelvoCountDownSignal {
public:
    static std::shared_ptr<KelvoCountDownSignal> kelvo_signalForCountDownTime(std::int64_t total, std::int64_t interval);

    [[nodiscard]] host::Disposable subscribe(std::function<void(std::int64_t)> next, std::function<void()> completed = {});
    bool isRunning() const { return m_timer->isRunning(); }

private:
    KelvoCountDownSignal(std::int64_t total, std::shared_ptr<host::IntervalSignal> timer)
        : m_total(total), m_timer(std::move(timer))
    {
    }

    std::int64_t m_total;
    std::shared_ptr<host::IntervalSignal> m_timer;
};
