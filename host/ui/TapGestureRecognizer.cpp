#include "host/ui/TapGestureRecognizer.h"

#include <cmath>

namespace host::ui {

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&)
{
    if (state() != GestureState::Possible)
        return;
    if (m_down == 0)
        m_start = touches.front()->locationInWindow();
    m_down += static_cast<int>(touches.size());
    m_maxDown = std::max(m_maxDown, m_down);
    if (m_maxDown > m_touches)
        fail();
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&)
{
    if (state() != GestureState::Possible)
        return;
    for (auto& t : touches) {
        Point p = t->locationInWindow();
        if (std::hypot(p.x - m_start.x, p.y - m_start.y) > kAllowableMovement) {
            fail();
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&)
{
    m_down -= static_cast<int>(touches.size());
    if (state() != GestureState::Possible || m_down > 0)
        return;
    if (m_maxDown != m_touches) {
        fail();
        return;
    }
    // A single-tap recognizer takes every tap; multi-tap ones count the taps of the touch.
    int count = touches.front()->tapCount();
    if (m_taps == 1 || count == m_taps)
        setState(GestureState::Ended);
    else if (count > m_taps)
        fail();
}

void TapGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_maxDown = 0;
    m_down = 0;
}

} // namespace host::ui
