/*
 * Runs a handler on a run loop after a delay, once or repeatedly. scheduled() builds the timer and
 * posts its first task. Each posted task holds only a weak handle to m_self, so a task that runs
 * after the Timer is destroyed does nothing. onFire() books the next repeating fire before it
 * calls the handler. invalidate(), pause() and setFireDate() cancel or replace the pending task
 * through m_pending.
 */
#include "host/foundation/Timer.h"

#include "host/foundation/AppEnvironment.h"

namespace host {

std::unique_ptr<Timer> Timer::scheduled(Seconds interval, bool repeats, Handler handler, RunLoop* loop)
{
    // An explicit loop is used first, then the calling thread's loop, and the main loop only when
    // the thread has none.
    RunLoop& target = loop ? *loop : (RunLoop::current() ? *RunLoop::current() : RunLoop::main());
    std::unique_ptr<Timer> timer(new Timer(interval, repeats, std::move(handler), target));
    timer->schedule(timer->m_interval);
    return timer;
}

Timer::Timer(Seconds interval, bool repeats, Handler handler, RunLoop& loop)
    // A repeating timer with no interval would spin the loop; the platform clamps it likewise.
    : m_interval(interval.count() > 0 ? interval : Seconds(repeats ? 0.0001 : 0)),
      m_repeats(repeats),
      m_handler(std::move(handler)),
      m_loop(loop),
      m_self(std::make_shared<Timer*>(this))
{
}

Timer::~Timer() { invalidate(); }

void Timer::invalidate()
{
    m_valid = false;
    if (m_pending) {
        m_loop.cancel(m_pending);
        m_pending = 0;
    }
}

bool Timer::isValid() const { return m_valid; }

void Timer::schedule(Seconds delay)
{
    if (m_pending)
        m_loop.cancel(m_pending);
    // m_nextFire anchors the repeating schedule, and onFire() steps it by whole intervals.
    m_nextFire = m_loop.clock().now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    std::weak_ptr<Timer*> weak = m_self;
    auto fire = [weak] {
        if (auto self = weak.lock())
            (*self)->onFire();
    };
    m_pending = m_repeats ? m_loop.postRepeatingAfter(delay, std::move(fire)) : m_loop.postAfter(delay, std::move(fire));
}

void Timer::onFire()
{
    m_pending = 0;
    if (!m_valid || m_paused)
        return;
    if (m_repeats) {
        // Schedule the next fire before the handler runs, so that the handler may invalidate it.
        auto now = m_loop.clock().now();
        auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(m_interval);
        auto next = m_nextFire + step;
        // Example: with an interval of 1 s, m_nextFire at 10 s and now at 12.5 s, next goes 11,
        // 12, 13. The next fire is then in 0.5 s, and the missed fires at 11 and 12 collapse into
        // this one call.
        while (next <= now)
            next += step;
        schedule(std::chrono::duration_cast<Seconds>(next - now));
        // schedule() reads the clock again, so its own estimate can come out later than next.
        // Keeping next holds the fires on the start + n * interval grid.
        m_nextFire = next;
    } else {
        m_valid = false;
    }
    // The handler may destroy this timer: run a copy of it.
    auto handler = m_handler;
    handler(*this);
}

void Timer::fire()
{
    if (!m_valid)
        return;
    auto handler = m_handler;
    // A one-shot is invalidated before its handler runs, so the handler sees isValid() as false. A
    // repeating timer's pending task is left as it was.
    if (!m_repeats)
        invalidate();
    handler(*this);
}

void Timer::pause()
{
    if (!m_valid)
        return;
    m_paused = true;
    if (m_pending) {
        m_loop.cancel(m_pending);
        m_pending = 0;
    }
}

void Timer::resume() { setFireDate(m_interval); }

void Timer::setFireDate(Seconds delay)
{
    if (!m_valid)
        return;
    // The pause is cleared first, so a paused timer restarts here. A negative delay is taken as
    // zero.
    m_paused = false;
    schedule(delay < Seconds(0) ? Seconds(0) : delay);
}

} // namespace host
