/*
 * Tracks the centroid of the tracked touches in window coordinates. The pan begins once that point
 * moves past the hysteresis with enough fingers down and the subclass agrees. Translation is
 * measured from an origin that setTranslation can move, and velocity comes from the last two
 * samples.
 */
#include "host/ui/PanGestureRecognizer.h"

#include "host/ui/View.h"

#include <cmath>

namespace host::ui {

Point PanGestureRecognizer::current() const
{
    Point sum;
    const auto& ts = trackedTouches();
    // With no touches tracked, the last known centroid stands in.
    if (ts.empty())
        return m_last;
    for (auto& t : ts) {
        sum.x += t->locationInWindow().x;
        sum.y += t->locationInWindow().y;
    }
    return {sum.x / ts.size(), sum.y / ts.size()};
}

static Point toViewVector(Point v, const View* view)
{
    if (!view)
        return v;
    // Converting two points and subtracting them removes the view's offset, leaving only the
    // change of direction and scale.
    Point a = view->convertPointFrom({0, 0}, nullptr);
    Point b = view->convertPointFrom(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}

Point PanGestureRecognizer::translation(const View* inView) const
{
    Point d{m_last.x - m_origin.x, m_last.y - m_origin.y};
    return toViewVector(d, inView);
}

void PanGestureRecognizer::setTranslation(Point t, const View*)
{
    // Views are not rotated against their window here, so the vector is the same in both spaces.
    m_origin = {m_last.x - t.x, m_last.y - t.y};
}

Point PanGestureRecognizer::velocity(const View* inView) const { return toViewVector(m_velocity, inView); }

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event)
{
    // Counts fingers even after the pan has begun, so touchesEnded can tell when the last one
    // lifts.
    m_down += static_cast<int>(touches.size());
    if (state() != GestureState::Possible)
        return;
    if (m_down > m_max) {
        fail();
        return;
    }
    m_start = m_origin = m_last = current();
    m_lastTime = event.timestamp();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event)
{
    Point p = current();
    double dt = event.timestamp() - m_lastTime;
    // A repeated timestamp keeps the previous velocity instead of dividing by zero.
    if (dt > 0)
        m_velocity = {(p.x - m_last.x) / dt, (p.y - m_last.y) / dt};
    m_last = p;
    m_lastTime = event.timestamp();
    if (state() == GestureState::Possible) {
        Point delta{p.x - m_start.x, p.y - m_start.y};
        // Waits for the minimum number of fingers and more than 10 points of travel from the
        // start.
        if (m_down < m_min || std::hypot(delta.x, delta.y) <= kHysteresis)
            return;
        if (!shouldBeginWithMovement(m_start, delta)) {
            fail();
            return;
        }
        setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&)
{
    m_down -= static_cast<int>(touches.size());
    if (m_down > 0)
        return;
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        fail();
}

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_down = 0;
    m_velocity = {};
}

} // namespace host::ui
