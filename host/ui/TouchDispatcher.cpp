/*
 * Turns raw per-finger inputs into Touch objects that live for the whole sequence, keyed by finger
 * id. A finger coming down is hit-tested and collects the enabled recognizers of the hit view and
 * its ancestors. Each phase goes first to those recognizers, then, grouped by view, to the views
 * whose touches no recognizer has cancelled. Recognizers report state changes through
 * recognizerChanged, which fails competing recognizers and may cancel view delivery. When the last
 * finger is gone, every recognizer seen in the sequence is reset; the last-tap fields carry tap
 * counts across sequences.
 */
#include "host/ui/TouchDispatcher.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/Screen.h"
#include "host/ui/View.h"
#include "host/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

namespace {

// A new finger is the next tap of a series if it lands within 0.35 s and 30 points of the last
// qualifying lift. A finger that strays more than 10 points from its start no longer qualifies as
// a tap.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 30;
constexpr double kTapMovement = 10;

// Seconds on the main loop's clock, or 0 when no environment is current.
double nowSeconds()
{
    auto* env = host::AppEnvironment::currentOrNull();
    if (!env)
        return 0;
    return std::chrono::duration_cast<host::Seconds>(env->mainLoop().clock().now().time_since_epoch()).count();
}

bool isTerminal(GestureState s)
{
    return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed;
}

// A tap recognizer of an ancestor leaves a tap on an enabled control to the control.
bool yieldsToControl(const GestureRecognizer& g, View* hit)
{
    if (!g.yieldsToControls())
        return false;
    // Walks from the hit view up to, but not including, the recognizer's view. Any enabled Control
    // on that path takes the touch.
    for (View* v = hit; v && v != g.view(); v = v->superview())
        if (auto* c = dynamic_cast<Control*>(v); c && c->isEnabled())
            return true;
    return false;
}

} // namespace

TouchDispatcher* TouchDispatcher::current()
{
    auto* app = Application::existing();
    return app ? &app->touchDispatcher() : nullptr;
}

void TouchDispatcher::dispatch(Window& window, const std::vector<TouchInput>& inputs)
{
    // Holds a strong reference, when one exists, so the window outlives handlers that remove it
    // during delivery.
    auto keepWindow = window.weak_from_this().lock();
    // Layout runs first so that hit testing sees current frames.
    window.layoutIfNeeded();
    double now = nowSeconds();
    ScreenMetrics metrics = host::AppEnvironment::currentOrNull() ? Screen::main().metrics() : ScreenMetrics{};

    TouchSet began, moved, ended, cancelled;
    for (const auto& in : inputs) {
        if (in.phase == TouchPhase::Began) {
            auto t = std::make_shared<Touch>();
            t->m_id = in.id;
            t->m_phase = TouchPhase::Began;
            t->m_timestamp = now;
            t->m_location = t->m_previous = in.location;
            t->m_window = &window;
            t->m_force = metrics.forceTouchAvailable ? in.force : 0;
            t->m_maximumPossibleForce = metrics.forceTouchAvailable ? metrics.maximumPossibleForce : 0;
            // Example: the last tap was at 10.0 s at (100,100) with count 1. A finger down at 10.2
            // s at (110,120) is 22.4 points away, so its count is 2. The initial last-tap time of
            // -1e9 keeps the first touch from ever being a repeat.
            bool repeat = now - m_lastTapTime <= kMultiTapInterval &&
                          std::hypot(in.location.x - m_lastTapLocation.x, in.location.y - m_lastTapLocation.y) <= kMultiTapDistance;
            t->m_tapCount = repeat ? m_lastTapCount + 1 : 1;
            View* hit = window.hitTest(in.location, nullptr);
            if (hit)
                t->m_view = std::static_pointer_cast<View>(hit->weak_from_this().lock());
            // Recognizers of the view and its ancestors, nearest first.
            for (View* v = hit; v; v = v->superview()) {
                // Per finger, recognizers are ordered nearest view first. The dispatcher's own
                // list collects each recognizer once per sequence, even when several fingers share
                // it.
                for (auto& g : v->gestureRecognizers()) {
                    if (!g->isEnabled() || yieldsToControl(*g, hit))
                        continue;
                    if (g->shouldReceiveTouch && !g->shouldReceiveTouch(*g, *t))
                        continue;
                    t->m_recognizers.push_back(g);
                    bool known = std::any_of(m_recognizers.begin(), m_recognizers.end(),
                                             [&](auto& w) { return w.lock() == g; });
                    if (!known)
                        m_recognizers.push_back(g);
                }
            }
            // The start point is kept so later moves can be measured against the 10-point tap
            // threshold.
            m_active[in.id] = Active{t, false, in.location, false};
            m_event.m_touches.push_back(t);
            began.push_back(t);
            continue;
        }
        auto it = m_active.find(in.id);
        // A move, lift or cancel for a finger never seen going down is ignored.
        if (it == m_active.end())
            continue;
        Active& a = it->second;
        a.touch->m_previous = a.touch->m_location;
        a.touch->m_location = in.location;
        // Stationary is stored and delivered as Moved, so handlers never see a Stationary phase.
        a.touch->m_phase = in.phase == TouchPhase::Stationary ? TouchPhase::Moved : in.phase;
        a.touch->m_timestamp = now;
        a.touch->m_force = metrics.forceTouchAvailable ? in.force : 0;
        if (std::hypot(in.location.x - a.start.x, in.location.y - a.start.y) > kTapMovement)
            a.moved = true;
        switch (in.phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary: moved.push_back(a.touch); break;
        case TouchPhase::Ended: ended.push_back(a.touch); break;
        case TouchPhase::Cancelled: cancelled.push_back(a.touch); break;
        default: break;
        }
    }
    m_event.m_timestamp = now;

    // Delivers one phase: recognizers first, then views. Works on a copy of the recognizer list
    // because recognizer callbacks can re-enter onRecognized.
    auto deliver = [&](const TouchSet& touches, TouchPhase phase) {
        if (touches.empty())
            return;
        // Recognizers first.
        auto recognizers = m_recognizers;
        for (auto& weak : recognizers) {
            auto g = weak.lock();
            // Skips recognizers that are gone, detached from a view, or already ended, cancelled
            // or failed.
            if (!g || !g->view() || isTerminal(g->state()))
                continue;
            TouchSet mine;
            for (auto& t : touches)
                for (auto& w : t->m_recognizers)
                    if (w.lock() == g)
                        mine.push_back(t);
            if (mine.empty())
                continue;
            switch (phase) {
            case TouchPhase::Began:
                // Touches are added before touchesBegan so the recognizer already tracks them. On
                // end or cancel, they are removed only after the callback.
                g->addTouches(mine);
                g->touchesBegan(mine, m_event);
                break;
            case TouchPhase::Moved:
                g->touchesMoved(mine, m_event);
                break;
            case TouchPhase::Ended:
                g->touchesEnded(mine, m_event);
                g->removeTouches(mine);
                break;
            case TouchPhase::Cancelled:
                g->touchesCancelled(mine, m_event);
                g->removeTouches(mine);
                break;
            default:
                break;
            }
        }
        // Then the views the touches belong to, unless a recognizer took them.
        std::vector<std::pair<std::shared_ptr<View>, TouchSet>> byView;
        for (auto& t : touches) {
            auto it = m_active.find(t->m_id);
            // Touches cancelled for their view by a recognizer reach only the recognizers from
            // then on.
            if (it != m_active.end() && it->second.cancelledForView)
                continue;
            auto v = t->m_view.lock();
            if (!v)
                continue;
            // Groups touches by view, keeping first-seen order, so each view gets one call per
            // phase.
            auto entry = std::find_if(byView.begin(), byView.end(), [&](auto& e) { return e.first == v; });
            if (entry == byView.end())
                byView.push_back({v, {t}});
            else
                entry->second.push_back(t);
        }
        for (auto& [v, ts] : byView) {
            switch (phase) {
            case TouchPhase::Began: v->touchesBegan(ts, m_event); break;
            case TouchPhase::Moved: v->touchesMoved(ts, m_event); break;
            case TouchPhase::Ended: v->touchesEnded(ts, m_event); break;
            case TouchPhase::Cancelled: v->touchesCancelled(ts, m_event); break;
            default: break;
            }
        }
    };

    // Phases are always delivered in this order: began, moved, ended, cancelled.
    deliver(began, TouchPhase::Began);
    deliver(moved, TouchPhase::Moved);
    deliver(ended, TouchPhase::Ended);
    deliver(cancelled, TouchPhase::Cancelled);

    for (auto& t : ended) {
        auto it = m_active.find(t->m_id);
        // Only a finger that ended without ever straying 10 points becomes the reference for the
        // next tap.
        if (it != m_active.end() && !it->second.moved) {
            m_lastTapTime = now;
            m_lastTapLocation = t->m_location;
            m_lastTapCount = t->m_tapCount;
        }
    }
    // Erasure comes after the tap bookkeeping, which reads the moved flag from these entries.
    for (auto& t : ended)
        m_active.erase(t->m_id);
    for (auto& t : cancelled)
        m_active.erase(t->m_id);
    // The shared event keeps only the touches still down.
    std::erase_if(m_event.m_touches, [&](auto& t) { return !m_active.count(t->m_id); });
    finishSequenceIfDone();
}

// Ends the sequence once no finger is down. The list is emptied before the loop, so any
// onRecognized call made while recognizers are reset finds it empty and returns.
void TouchDispatcher::finishSequenceIfDone()
{
    if (!m_active.empty())
        return;
    auto recognizers = std::move(m_recognizers);
    m_recognizers.clear();
    for (auto& weak : recognizers)
        if (auto g = weak.lock()) {
            // Continuous gestures left hanging by a vanished touch are cancelled first.
            if (g->state() == GestureState::Began || g->state() == GestureState::Changed)
                g->setState(GestureState::Cancelled);
            g->reset();
        }
}

// Cancels in two steps. Every recognizer gets touchesCancelled with its own tracked touches, then
// each view whose touch was not already cancelled for it. After that the sequence is cleared and
// finished.
void TouchDispatcher::cancelAll()
{
    TouchSet all;
    for (auto& [id, a] : m_active)
        all.push_back(a.touch);
    if (all.empty())
        return;
    for (auto& t : all)
        t->m_phase = TouchPhase::Cancelled;
    for (auto& weak : std::vector<std::weak_ptr<GestureRecognizer>>(m_recognizers))
        if (auto g = weak.lock())
            g->touchesCancelled(g->trackedTouches(), m_event);
    for (auto& t : all) {
        auto& a = m_active[t->m_id];
        if (a.cancelledForView)
            continue;
        if (auto v = t->m_view.lock())
            v->touchesCancelled({t}, m_event);
    }
    m_active.clear();
    m_event.m_touches.clear();
    finishSequenceIfDone();
}

void TouchDispatcher::recognizerChanged(GestureRecognizer& recognizer)
{
    TouchDispatcher* d = current();
    if (!d)
        return;
    GestureState s = recognizer.state();
    // Only the Began and Ended states start resolution against competing recognizers.
    if (s == GestureState::Began || s == GestureState::Ended)
        d->onRecognized(recognizer);
}

void TouchDispatcher::onRecognized(GestureRecognizer& recognizer)
{
    // Already recognized earlier in this sequence (Ended after Began): nothing more to resolve.
    bool tracked = std::any_of(m_recognizers.begin(), m_recognizers.end(), [&](auto& w) { return w.lock().get() == &recognizer; });
    // The recognizer must belong to the current sequence's list.
    if (!tracked)
        return;
    for (auto& weak : m_recognizers) {
        auto other = weak.lock();
        // Only competitors still in Possible can be failed; ones that have begun are left alone.
        if (!other || other.get() == &recognizer || other->state() != GestureState::Possible)
            continue;
        // Either recognizer's shouldRecognizeSimultaneously callback returning true lets both
        // proceed.
        bool simultaneous = (recognizer.shouldRecognizeSimultaneously && recognizer.shouldRecognizeSimultaneously(recognizer, *other)) ||
                            (other->shouldRecognizeSimultaneously && other->shouldRecognizeSimultaneously(*other, recognizer));
        // Writes the state field directly rather than through setState.
        if (!simultaneous)
            other->m_state = GestureState::Failed;
    }
    if (recognizer.cancelsTouchesInView())
        cancelTouchesInViews(recognizer);
}

void TouchDispatcher::cancelTouchesInViews(GestureRecognizer& recognizer)
{
    // Each touch is cancelled for its view at most once. Its phase reads Cancelled only during the
    // view's callback and is then restored, so recognizers keep seeing the real phase.
    for (auto& t : recognizer.trackedTouches()) {
        auto it = m_active.find(t->m_id);
        if (it == m_active.end() || it->second.cancelledForView)
            continue;
        it->second.cancelledForView = true;
        if (auto v = t->m_view.lock()) {
            TouchPhase phase = t->m_phase;
            t->m_phase = TouchPhase::Cancelled;
            v->touchesCancelled({t}, m_event);
            t->m_phase = phase;
        }
    }
}

} // namespace host::ui
