#pragma once
// Timers on a run loop (the platform's scheduled timers). A Timer is owned by whoever wants it to fire
// (usually as a member), so destroying the owner invalidates it. Repeating timers fire on their own
// schedule (start + n * interval); fire dates that were missed while the loop was busy collapse into one.
#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace host {

class Timer {
public:
    using Handler = std::function<void(Timer&)>;

    // Scheduled on loop (the calling thread's loop when null, else the main loop).
    static std::unique_ptr<Timer> scheduled(Seconds interval, bool repeats, Handler handler, RunLoop* loop = nullptr);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate();
    bool isValid() const;
    bool repeats() const { return m_repeats; }
    Seconds interval() const { return m_interval; }

    // Runs the handler now; a one-shot timer is then invalidated, a repeating one keeps its schedule.
    void fire();
    // Stops firing until resumed (the fire date moved to the distant future).
    void pause();
    // Fires next after one interval from now.
    void resume();
    // Moves the next fire date to delay from now.
    void setFireDate(Seconds delay);
    bool isPaused() const { return m_paused; }

private:
    Timer(Seconds interval, bool repeats, Handler handler, RunLoop& loop);
    void schedule(Seconds delay);
    void onFire();

    Seconds m_interval;
    bool m_repeats;
    Handler m_handler;
    RunLoop& m_loop;
    std::shared_ptr<Timer*> m_self; // weak handle for the scheduled task
    RunLoop::TaskId m_pending = 0;
    Clock::Instant m_nextFire{};
    bool m_valid = true;
    bool m_paused = false;
};

} // namespace host
