#include "host/ui/TapGestureRecognizer.h"

#include "host/foundation/DispatchQueue.h"

#include <cmath>

namespace host::ui {

TapGestureRecognizer::~TapGestureRecognizer() { cancelPending(); }

void TapGestureRecognizer::cancelPending()
{
    if (m_pending != 0) {
        DispatchQueue::main().cancel(m_pending);
        m_pending = 0;
    }
}

bool TapGestureRecognizer::deferForRequiredFailure(int tapCount)
{
    auto other = std::dynamic_pointer_cast<TapGestureRecognizer>(requiredToFail());
    if (!other || !other->isEnabled() || other->state() == GestureState::Failed)
        return false;
    // Short of the other's count, a further tap may still come; at or past it, the other decides on
    // this very tap, so the answer is known on the next turn.
    const double wait = tapCount < other->numberOfTapsRequired() ? kMultiTapInterval : 0;
    cancelPending();
    std::weak_ptr<GestureRecognizer> weakSelf = weak_from_this();
    std::weak_ptr<TapGestureRecognizer> weakOther = other;
    const auto recognitions = other->recognitionCount();
    m_pending = DispatchQueue::main().after(Seconds(wait), [weakSelf, weakOther, recognitions] {
        auto self = std::static_pointer_cast<TapGestureRecognizer>(weakSelf.lock());
        if (!self)
            return;
        self->m_pending = 0;
        auto required = weakOther.lock();
        if (required && required->recognitionCount() != recognitions)
            return;
        // The series ended short of the other's count: the other has failed, this tap stands.
        self->setState(GestureState::Ended);
        self->reset();
    });
    return true;
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&)
{
    // A further tap: the held-back one belongs to a longer series now.
    cancelPending();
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
    if (m_taps == 1 || count == m_taps) {
        if (!deferForRequiredFailure(count))
            setState(GestureState::Ended);
    }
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
