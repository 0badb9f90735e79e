/*
 * Turns touches into control events and calls the registered actions for them. Each target is an
 * id, an event mask and an action; sendActionsForControlEvents runs the ones whose mask overlaps
 * the events sent. A touch sequence goes touchesBegan (beginTracking, highlight, TouchDown),
 * touchesMoved (continueTracking, enter/exit, drag events), then touchesEnded (endTracking,
 * unhighlight, TouchUp) or touchesCancelled. m_forwarding is shared by the four touch handlers:
 * set when a sequence starts on a disabled control or with no touches, it sends the whole sequence
 * to View's handlers until it ends or is cancelled.
 */
#include "host/ui/Control.h"

#include <algorithm>

namespace host::ui {

Control::Control() : Control(Rect{}) {}
Control::Control(const Rect& frame) : View(frame) {}

Control::ActionId Control::addTarget(ControlEvents events, Action action)
{
    // A refused registration returns 0, which is never a real id because m_nextId starts at 1, so
    // removeTarget(0) removes nothing.
    if (!action || events == 0)
        return 0;
    ActionId id = m_nextId++;
    m_targets.push_back({id, events, std::move(action)});
    return id;
}

void Control::removeTarget(ActionId id)
{
    std::erase_if(m_targets, [&](auto& t) { return t.id == id; });
}

void Control::removeAllTargets(ControlEvents events)
{
    // Only the given bits are cleared: a target for TouchDown | TouchUpInside stays, for
    // TouchUpInside alone, after removeAllTargets(TouchDown); a target goes only once its mask is
    // empty.
    for (auto& t : m_targets)
        t.events &= ~events;
    std::erase_if(m_targets, [](auto& t) { return t.events == 0; });
}

std::size_t Control::actionCount(ControlEvents events) const
{
    // Each target counts once, however many of the bits it matches.
    return static_cast<std::size_t>(std::count_if(m_targets.begin(), m_targets.end(), [&](auto& t) { return (t.events & events) != 0; }));
}

void Control::sendActionsForControlEvents(ControlEvents events)
{
    // Holds a strong reference, when the control is owned by a shared_ptr, so an action that drops
    // the last outside owner does not destroy the control mid-loop.
    auto keep = weak_from_this().lock();
    // Actions may add or remove targets: run over a snapshot.
    auto snapshot = m_targets;
    for (auto& t : snapshot) {
        if ((t.events & events) == 0)
            continue;
        // A target removed by an earlier action in this same send is skipped; one added during the
        // send is not in the snapshot and is not called.
        bool stillThere = std::any_of(m_targets.begin(), m_targets.end(), [&](auto& cur) { return cur.id == t.id; });
        if (stillThere)
            t.action(*this);
    }
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Disabling during a touch ends tracking and drops the highlight directly, so stateDidChange
    // below runs only once; there is no event to hand to cancelTracking.
    if (!enabled && m_tracking) {
        m_tracking = false;
        m_highlighted = false;
        cancelTracking(nullptr);
    }
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

ControlState Control::state() const
{
    // Flags combine as bits: a highlighted, selected control gives 1 | 4 = 5.
    ControlState s = ControlStates::Normal;
    if (m_highlighted)
        s |= ControlStates::Highlighted;
    if (!m_enabled)
        s |= ControlStates::Disabled;
    if (m_selected)
        s |= ControlStates::Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a)
{
    m_hAlign = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a)
{
    m_vAlign = a;
    setNeedsLayout();
}

bool Control::isInsideForTracking(Point p) const
{
    // A negative inset grows the bounds by kTouchSlop on every side: a 44 x 44 control counts
    // points from -70 to 114 on each axis as inside.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

void Control::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || touches.empty()) {
        m_forwarding = true;
        View::touchesBegan(touches, event);
        return;
    }
    m_forwarding = false;
    const Touch& t = *touches.front();
    auto keep = weak_from_this().lock();
    m_touchInside = true;
    // A false result only stops later continueTracking calls; highlighting and the events are sent
    // either way.
    m_tracking = beginTracking(t, event);
    setHighlighted(true);
    // Later taps send both bits in one call, so an action registered for both runs once.
    sendActionsForControlEvents(t.tapCount() > 1 ? (ControlEvent::TouchDown | ControlEvent::TouchDownRepeat)
                                                 : ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (m_forwarding) {
        View::touchesMoved(touches, event);
        return;
    }
    // If the control was disabled after the touch went down, its moves are dropped.
    if (!m_enabled || touches.empty())
        return;
    auto keep = weak_from_this().lock();
    const Touch& t = *touches.front();
    bool inside = isInsideForTracking(t.location(this));
    bool wasInside = m_touchInside;
    m_touchInside = inside;
    // Once continueTracking returns false it is not called again for this touch.
    if (m_tracking)
        m_tracking = continueTracking(t, event);
    // On crossing the edge, Enter or Exit is sent before the drag event, and highlighting follows
    // the finger.
    if (inside != wasInside) {
        setHighlighted(inside);
        sendActionsForControlEvents(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    }
    sendActionsForControlEvents(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (m_forwarding) {
        m_forwarding = false;
        View::touchesEnded(touches, event);
        return;
    }
    // A control disabled mid-touch sends no TouchUp; setEnabled has already cleared tracking.
    if (!m_enabled || touches.empty())
        return;
    auto keep = weak_from_this().lock();
    const Touch& t = *touches.front();
    bool inside = isInsideForTracking(t.location(this));
    m_touchInside = inside;
    m_tracking = false;
    // endTracking runs before the highlight is dropped and before TouchUpInside or TouchUpOutside.
    endTracking(&t, &event);
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (m_forwarding) {
        m_forwarding = false;
        View::touchesCancelled(touches, event);
        return;
    }
    // Unlike the other handlers this does not check enabled or empty touches, so TouchCancel is
    // sent even for a control disabled mid-touch.
    auto keep = weak_from_this().lock();
    m_tracking = false;
    cancelTracking(&event);
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

void Control::setHidden(bool hidden)
{
    View::setHidden(hidden);
    // Hiding drops the highlight but leaves tracking as it is.
    if (hidden && m_highlighted)
        setHighlighted(false);
}

} // namespace host::ui
