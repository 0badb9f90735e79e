#pragma once
// A control: a view with states (normal, highlighted, disabled, selected) that turns touches into
// control events and calls the actions registered for them, in the order they were added.
//
// Tracking follows the platform: a touch that goes down in an enabled control highlights it and sends
// TouchDown (TouchDownRepeat for the later taps of a multi-tap); moving sends TouchDragInside or
// TouchDragOutside, and TouchDragExit / TouchDragEnter when crossing the edge; lifting sends TouchUpInside
// or TouchUpOutside; a cancelled touch sends TouchCancel. "Inside" reaches kTouchSlop points beyond the
// bounds, as a finger is imprecise. A disabled control passes its touches to the next responder.
#include "host/ui/View.h"

#include <cstdint>
#include <functional>

namespace host::ui {

using ControlEvents = std::uint32_t;

namespace ControlEvent {
inline constexpr ControlEvents TouchDown = 1u << 0;
inline constexpr ControlEvents TouchDownRepeat = 1u << 1;
inline constexpr ControlEvents TouchDragInside = 1u << 2;
inline constexpr ControlEvents TouchDragOutside = 1u << 3;
inline constexpr ControlEvents TouchDragEnter = 1u << 4;
inline constexpr ControlEvents TouchDragExit = 1u << 5;
inline constexpr ControlEvents TouchUpInside = 1u << 6;
inline constexpr ControlEvents TouchUpOutside = 1u << 7;
inline constexpr ControlEvents TouchCancel = 1u << 8;
inline constexpr ControlEvents ValueChanged = 1u << 12;
inline constexpr ControlEvents PrimaryActionTriggered = 1u << 13;
inline constexpr ControlEvents EditingDidBegin = 1u << 16;
inline constexpr ControlEvents EditingChanged = 1u << 17;
inline constexpr ControlEvents EditingDidEnd = 1u << 18;
inline constexpr ControlEvents EditingDidEndOnExit = 1u << 19;
inline constexpr ControlEvents AllTouchEvents = 0x00000FFFu;
inline constexpr ControlEvents AllEditingEvents = 0x000F0000u;
inline constexpr ControlEvents AllEvents = 0xFFFFFFFFu;
} // namespace ControlEvent

using ControlState = std::uint32_t;

namespace ControlStates {
inline constexpr ControlState Normal = 0;
inline constexpr ControlState Highlighted = 1u << 0;
inline constexpr ControlState Disabled = 1u << 1;
inline constexpr ControlState Selected = 1u << 2;
inline constexpr ControlState Focused = 1u << 3;
} // namespace ControlStates

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3, Leading = 4, Trailing = 5 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using ActionId = std::uint64_t;

    static constexpr double kTouchSlop = 70;

    Control();
    explicit Control(const Rect& frame);

    ActionId addTarget(ControlEvents events, Action action);
    void removeTarget(ActionId id);
    // Removes the actions registered for any of the events.
    void removeAllTargets(ControlEvents events = ControlEvent::AllEvents);
    std::size_t actionCount(ControlEvents events) const;
    // Calls the actions registered for any of the events, in registration order.
    void sendActionsForControlEvents(ControlEvents events);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;

    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_hAlign; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return m_vAlign; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // Tracking hooks (the platform's begin/continue/end/cancel tracking).
    virtual bool beginTracking(const Touch& touch, const Event& event) { return true; }
    virtual bool continueTracking(const Touch& touch, const Event& event) { return true; }
    virtual void endTracking(const Touch* touch, const Event* event) {}
    virtual void cancelTracking(const Event* event) {}

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void setHidden(bool hidden) override;

protected:
    // The look follows the state.
    virtual void stateDidChange() {}
    bool isInsideForTracking(Point local) const;

private:
    struct Target {
        ActionId id;
        ControlEvents events;
        Action action;
    };
    std::vector<Target> m_targets;
    ActionId m_nextId = 1;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    bool m_forwarding = false;
    ContentHorizontalAlignment m_hAlign = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment m_vAlign = ContentVerticalAlignment::Center;
};

} // namespace host::ui
