/*
 * Builds a countdown on an interval timer and maps each tick number the timer sends to total minus
 * that tick.
 */
#include "app/baselib/KelvoCountDownSignal.h"

#include <algorithm>

std::shared_ptr<KelvoCountDownSignal> KelvoCountDownSignal::kelvo_signalForCountDownTime(std::int64_t total,
                                                                                       std::int64_t interval)
{
    // N + 1 values: N, N - 1, ..., 0.
    const std::uint64_t ticks = static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0)) + 1;
    // Negative totals and intervals are clamped to 0 here, which gives one tick; m_total itself
    // keeps the value that was passed in.
    auto timer = host::IntervalSignal::create(host::Seconds(static_cast<double>(std::max<std::int64_t>(interval, 0))), ticks);
    return std::shared_ptr<KelvoCountDownSignal>(new KelvoCountDownSignal(total, std::move(timer)));
}

host::Disposable KelvoCountDownSignal::subscribe(std::function<void(std::int64_t)> next, std::function<void()> completed)
{
    // Captured by value, so the mapping callback holds no pointer to this object.
    const std::int64_t total = m_total;
    return m_timer->subscribe(
        [total, next = std::move(next)](std::uint64_t tick) {
            if (next)
                next(total - static_cast<std::int64_t>(tick));
        },
        std::move(completed));
}
