/*
 * Counts the fingers down and, once exactly the required number are down, posts a main-loop task
 * that moves the recognizer to Began after minimumPressDuration. Moving beyond allowableMovement
 * from the first touch, lifting, or adding extra fingers before then fails it. After Began,
 * movement reports Changed and lifting every finger reports Ended. m_timer holds the pending task
 * and is zeroed when it runs or is cancelled.
 */
#include "host/ui/LongPressGestureRecognizer.h"

#include "host/foundation/AppEnvironment.h"

#include <cmath>

namespace host::ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer()
{
    if (m_timer) {
        if (auto* env = host::AppEnvironment::currentOrNull())
            env->mainLoop().cancel(m_timer);
        m_timer = 0;
    }
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&)
{
    if (state() != GestureState::Possible)
        return;
    // Movement is measured from the first finger of the gesture.
    if (m_down == 0)
        m_start = touches.front()->locationInWindow();
    m_down += static_cast<int>(touches.size());
    if (m_down > m_touches) {
        cancelTimer();
        fail();
        return;
    }
    // Only one timer at a time; reaching the count again does not restart it.
    if (m_down == m_touches && !m_timer) {
        // The task holds a weak reference and re-checks the state and finger count, since both may
        // have changed before it runs.
        std::weak_ptr<GestureRecognizer> weak = weak_from_this();
        m_timer = host::RunLoop::main().postAfter(host::Seconds(m_duration), [weak] {
            auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
            if (!self)
                return;
            self->m_timer = 0;
            if (self->state() == GestureState::Possible && self->m_down == self->m_touches)
                self->setState(GestureState::Began);
        });
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&)
{
    if (state() == GestureState::Possible) {
        for (auto& t : touches) {
            Point p = t->locationInWindow();
            // E.g. a move of 6 and 8 points is 10 away, which the default of 10 still allows.
            if (std::hypot(p.x - m_start.x, p.y - m_start.y) > m_movement) {
                cancelTimer();
                fail();
                return;
            }
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&)
{
    // Counted in every state; reset sets it back to 0.
    m_down -= static_cast<int>(touches.size());
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        if (m_down <= 0)
            setState(GestureState::Ended);
    } else if (state() == GestureState::Possible) {
        cancelTimer();
        fail();
    }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event)
{
    cancelTimer();
    GestureRecognizer::touchesCancelled(touches, event);
}

void LongPressGestureRecognizer::reset()
{
    cancelTimer();
    GestureRecognizer::reset();
    m_down = 0;
}

} // namespace host::ui
