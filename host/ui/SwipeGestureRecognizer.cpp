/*
 * Counts fingers down and records the first finger's window position and the start time. On each
 * move it judges the first finger's displacement along its dominant axis. The gesture ends once
 * the movement is long enough, in a permitted direction and straight enough. It fails when the
 * swipe is too slow or goes the wrong way.
 */
#include "host/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace host::ui {

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (state() != GestureState::Possible)
        return;
    // Only the first touch of a gesture sets the origin and start time.
    if (m_down == 0) {
        m_start = touches.front()->locationInWindow();
        m_startTime = event.timestamp();
    }
    m_down += static_cast<int>(touches.size());
    if (m_down > m_touches)
        fail();
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (state() != GestureState::Possible || m_down != m_touches)
        return;
    if (event.timestamp() - m_startTime > kMaximumDuration) {
        fail();
        return;
    }
    Point p = touches.front()->locationInWindow();
    double dx = p.x - m_start.x, dy = p.y - m_start.y;
    double along = 0, across = 0;
    unsigned dir = 0;
    // A tie between the axes counts as horizontal.
    if (std::abs(dx) >= std::abs(dy)) {
        dir = dx > 0 ? SwipeDirection::Right : SwipeDirection::Left;
        along = std::abs(dx);
        across = std::abs(dy);
    } else {
        dir = dy > 0 ? SwipeDirection::Down : SwipeDirection::Up;
        along = std::abs(dy);
        across = std::abs(dx);
    }
    // Short moves leave the recognizer Possible.
    if (along < kMinimumDistance)
        return;
    // Mostly straight: within about 27 degrees of the direction.
    if ((m_direction & dir) && across <= along * 0.5)
        setState(GestureState::Ended);
    else
        fail();
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&)
{
    m_down -= static_cast<int>(touches.size());
    // Lifting every finger before recognition fails the gesture.
    if (state() == GestureState::Possible && m_down <= 0)
        fail();
}

void SwipeGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_down = 0;
}

} // namespace host::ui
