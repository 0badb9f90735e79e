#pragma once
// A shared timer signal on the main run loop (the platform's interval signal shared by replay-less
// multicasting): the timer starts when the first subscriber subscribes and ticks every interval (the
// first tick one interval later), handing each subscriber the tick's index (0, 1, 2, ...). A subscriber
// that comes later receives only the ticks still to come. With a tick count the signal completes after
// that many ticks; it stops when its last subscriber leaves, and a new first subscriber starts it over.
#include "host/foundation/Clock.h"
#include "host/foundation/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace host {

class Timer;

class IntervalSignal : public std::enable_shared_from_this<IntervalSignal> {
public:
    using TickHandler = std::function<void(std::uint64_t tick)>;

    // count: ticks before completion; nothing: it ticks until the last subscriber leaves.
    static std::shared_ptr<IntervalSignal> create(Seconds interval, std::optional<std::uint64_t> count = std::nullopt);
    ~IntervalSignal();

    [[nodiscard]] Disposable subscribe(TickHandler next, std::function<void()> completed = {});

    bool isRunning() const;
    std::size_t subscriberCount() const { return m_subject.subscriberCount(); }
    Seconds interval() const { return m_interval; }

private:
    IntervalSignal(Seconds interval, std::optional<std::uint64_t> count);
    void start();
    void stop();
    void tick();

    Seconds m_interval;
    std::optional<std::uint64_t> m_count;
    std::uint64_t m_next = 0;
    std::unique_ptr<Timer> m_timer;
    Subject<std::uint64_t> m_subject;
};

} // namespace host
