#pragma once
// Time sources. The application reads time only through a Clock so that tests can run a 60 s time-out
// in no wall time: the main run loop and every timer use the clock of the current AppEnvironment.
#include <atomic>
#include <chrono>
#include <mutex>

namespace host {

// Durations in seconds, as the application states them (0.3 s, 60 s, ...).
using Seconds = std::chrono::duration<double>;

class Clock {
public:
    // Monotonic time for timers and delays.
    using Instant = std::chrono::steady_clock::time_point;
    // Calendar time for dates, file names and reports.
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    virtual WallTime wallNow() const = 0;
    // True for clocks that move only when told to (tests, fast mode).
    virtual bool isManual() const { return false; }

    // Seconds since 1970 of wallNow(), the platform's "timeIntervalSince1970".
    double secondsSince1970() const;
};

class SystemClock final : public Clock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands still until advanced. Safe to read from any thread.
class ManualClock final : public Clock {
public:
    // Starts at the real calendar time of its creation unless told otherwise.
    ManualClock();
    explicit ManualClock(WallTime start);

    Instant now() const override;
    WallTime wallNow() const override;
    bool isManual() const override { return true; }

    // Moves both monotonic and calendar time forward; negative values are ignored.
    // Prefer RunLoop::advance (or ScopedAppEnvironment::advance), which also runs the timers that fall due.
    void advanceBy(Seconds delta);
    // Moves to an instant; an instant in the past is ignored (time never runs backwards).
    void advanceTo(Instant instant);
    void setWallTime(WallTime wall);

private:
    mutable std::mutex m_mutex;
    Instant m_now;
    WallTime m_wall;
};

} // namespace host
