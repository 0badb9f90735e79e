/*
 * Implements the clocks. ManualClock keeps a monotonic time and a calendar time under one mutex
 * and moves them together.
 */
#include "host/foundation/Clock.h"

namespace host {

double Clock::secondsSince1970() const
{
    return std::chrono::duration<double>(wallNow().time_since_epoch()).count();
}

ManualClock::ManualClock() : ManualClock(std::chrono::system_clock::now()) {}

ManualClock::ManualClock(WallTime start) : m_now(std::chrono::steady_clock::now()), m_wall(start) {}

Clock::Instant ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

Clock::WallTime ManualClock::wallNow() const
{
    std::lock_guard lock(m_mutex);
    return m_wall;
}

void ManualClock::advanceBy(Seconds delta)
{
    if (delta.count() <= 0)
        return;
    std::lock_guard lock(m_mutex);
    // Converting to nanoseconds first moves both times by the same amount, so 0.3 s becomes
    // 300000000 ns on each.
    auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(delta);
    m_now += d;
    m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
}

void ManualClock::advanceTo(Instant instant)
{
    std::lock_guard lock(m_mutex);
    if (instant <= m_now)
        return;
    // The calendar time moves by the same distance as the monotonic jump, so the two stay in step.
    // Only setWallTime moves them apart.
    auto d = instant - m_now;
    m_now = instant;
    m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
}

void ManualClock::setWallTime(WallTime wall)
{
    std::lock_guard lock(m_mutex);
    m_wall = wall;
}

} // namespace host
