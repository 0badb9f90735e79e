/*
 * Drives one repeating timer on the main run loop and fans each tick's index out through a single
 * Subject. Subscribing starts the timer when it is not running and someone is subscribed.
 * Disposing the last subscription stops it. Each tick sends m_next and advances it. With a count,
 * reaching it stops the timer and completes the current subscribers on a subject that is then
 * detached.
 */
#include "host/foundation/IntervalSignal.h"

#include "host/foundation/RunLoop.h"
#include "host/foundation/Timer.h"

namespace host {

std::shared_ptr<IntervalSignal> IntervalSignal::create(Seconds interval, std::optional<std::uint64_t> count)
{
    return std::shared_ptr<IntervalSignal>(new IntervalSignal(interval, count));
}

IntervalSignal::IntervalSignal(Seconds interval, std::optional<std::uint64_t> count)
    : m_interval(interval), m_count(count)
{
}

IntervalSignal::~IntervalSignal() = default;

// Running means a timer exists and is still valid; stop() only invalidates the timer without
// releasing it, so a stopped signal reads as not running.
bool IntervalSignal::isRunning() const { return m_timer && m_timer->isValid(); }

Disposable IntervalSignal::subscribe(TickHandler next, std::function<void()> completed)
{
    auto subscription = m_subject.subscribe([next = std::move(next)](const std::uint64_t& t) {
        if (next)
            next(t);
    }, std::move(completed));
    if (!isRunning() && m_subject.subscriberCount() > 0)
        start();
    std::weak_ptr<IntervalSignal> weak = weak_from_this();
    auto inner = std::make_shared<Disposable>(std::move(subscription));
    // The disposer holds the signal only weakly, so an outstanding subscription never keeps it
    // alive; once the signal is gone, disposing just ends the inner subscription.
    return Disposable([weak, inner] {
        inner->dispose();
        if (auto self = weak.lock())
            if (self->m_subject.subscriberCount() == 0)
                self->stop();
    });
}

void IntervalSignal::start()
{
    // Every run numbers its ticks from 0 again, also after a completed run.
    m_next = 0;
    std::weak_ptr<IntervalSignal> weak = weak_from_this();
    m_timer = Timer::scheduled(m_interval, true, [weak](Timer&) {
        if (auto self = weak.lock())
            self->tick();
    }, &RunLoop::main());
}

void IntervalSignal::stop()
{
    if (m_timer)
        m_timer->invalidate();
}

void IntervalSignal::tick()
{
    // Holds the signal alive while handlers run, since a handler may drop the last outside
    // reference to it.
    auto keep = shared_from_this();
    const std::uint64_t index = m_next++;
    m_subject.sendNext(index);
    // With count 3 the ticks send 0, 1 and 2; after the third m_next is 3, so that tick ends the
    // run.
    if (m_count && m_next >= *m_count) {
        stop();
        // The shared signal completes for everyone who is still there; a later subscriber starts a
        // new run, as a new subscription to the platform's deferred timer does.
        Subject<std::uint64_t> finished = m_subject; // shares the subscribers
        m_subject = Subject<std::uint64_t>();
        finished.sendCompleted();
    }
}

} // namespace host
