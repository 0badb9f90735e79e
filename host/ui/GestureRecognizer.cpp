/*
 * Holds the actions, tracked touches and state of a gesture recognizer. Subclasses feed touches
 * through the touch handlers and move the state with setState, which asks shouldBegin and the view
 * whether a gesture may start, tells TouchDispatcher of every change, and calls the actions for
 * Began, Changed, Ended and Cancelled. reset returns to Possible and forgets the touches;
 * setEnabled(false) cancels an active gesture and then resets.
 */
#include "host/ui/GestureRecognizer.h"

#include "host/ui/TouchDispatcher.h"
#include "host/ui/View.h"

#include <algorithm>

namespace host::ui {

GestureRecognizer::GestureRecognizer(Action action)
{
    // Empty actions are dropped here and in addTarget.
    if (action)
        m_actions.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        // An active gesture is cancelled first, so its actions see Cancelled before the reset.
        if (m_state == GestureState::Began || m_state == GestureState::Changed)
            setState(GestureState::Cancelled);
        reset();
    }
}

Point GestureRecognizer::location(const View* inView) const
{
    if (m_touches.empty())
        return {};
    Point sum;
    for (auto& t : m_touches) {
        Point p = t->location(inView);
        sum.x += p.x;
        sum.y += p.y;
    }
    // Returns the centroid: touches at (0, 0) and (10, 20) give (5, 10); with no touches, the
    // default point.
    return {sum.x / m_touches.size(), sum.y / m_touches.size()};
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* inView) const
{
    return index < m_touches.size() ? m_touches[index]->location(inView) : Point{};
}

void GestureRecognizer::addTouches(const TouchSet& touches)
{
    // Touches are matched by handle, so a touch already tracked is not added twice.
    for (auto& t : touches)
        if (std::find(m_touches.begin(), m_touches.end(), t) == m_touches.end())
            m_touches.push_back(t);
}

void GestureRecognizer::removeTouches(const TouchSet& touches)
{
    for (auto& t : touches)
        std::erase(m_touches, t);
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&)
{
    // An active gesture becomes Cancelled and runs its actions; one still Possible becomes Failed,
    // which runs none; other states stay as they are.
    if (m_state == GestureState::Began || m_state == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::reset()
{
    m_state = GestureState::Possible;
    m_touches.clear();
}

void GestureRecognizer::setState(GestureState state)
{
    // Keeps the recognizer alive, when it is shared-owned, while its actions run.
    auto self = weak_from_this().lock();
    // A gesture starts when it leaves Possible for Began, or for Ended directly as a discrete
    // gesture does.
    bool starting = m_state == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended);
    if (starting) {
        // Either refusal turns the start into Failed; the dispatcher is told but no action runs.
        if ((shouldBegin && !shouldBegin(*this)) || (m_view && !m_view->gestureRecognizerShouldBegin(*this))) {
            m_state = GestureState::Failed;
            TouchDispatcher::recognizerChanged(*this);
            return;
        }
    }
    m_state = state;
    // Counts each gesture once: at Began, or at Ended for a discrete one, never at an Ended that
    // follows Changed.
    if (state == GestureState::Began || (state == GestureState::Ended && starting))
        ++m_recognitions;
    TouchDispatcher::recognizerChanged(*this);
    if (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended ||
        state == GestureState::Cancelled) {
        // Runs a copy, so an action may add targets without disturbing the loop.
        auto actions = m_actions;
        for (auto& a : actions)
            a(*this);
    }
}

} // namespace host::ui
