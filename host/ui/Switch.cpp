/*
 * Implements a fixed 51 x 31 switch. Both constructors force that size, a touch ending inside an
 * enabled switch flips m_on, and draw picks the track color and thumb side from m_on.
 */
#include "host/ui/Switch.h"

#include "host/graphics/GraphicsContext.h"

namespace host::ui {

Switch::Switch() : Switch(Rect{0, 0, 51, 31}) {}

Switch::Switch(const Rect& frame) : Control({frame.origin, {51, 31}}) {}

// The animated flag is ignored and no event is sent.
void Switch::setOn(bool on, bool) { m_on = on; }

void Switch::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Enablement is read before and after the base handler, so a switch disabled during the touch
    // does not flip.
    bool wasTracking = isEnabled();
    Control::touchesEnded(touches, event);
    if (wasTracking && isEnabled() && isTouchInside()) {
        m_on = !m_on;
        sendActionsForControlEvents(ControlEvent::ValueChanged | ControlEvent::PrimaryActionTriggered);
    }
}

void Switch::draw(GraphicsContext& gc, const Rect&) const
{
    // Draws in fixed coordinates. The thumb's x of 2 or 22 leaves a 2-point margin on either side
    // of the 51-point track.
    Rect b{0, 0, 51, 31};
    Color track = m_on ? m_onTint.value_or(Color::systemGreen()) : Color(0.9, 0.9, 0.92, 1);
    gc.setFillColor(isEnabled() ? track : track.withAlpha(0.5));
    gc.fillPath(BezierPath::roundedRect(b, 15.5));
    Rect thumb = m_on ? Rect{22, 2, 27, 27} : Rect{2, 2, 27, 27};
    gc.setFillColor(m_thumbTint.value_or(Color::white()));
    gc.fillEllipse(thumb);
}

} // namespace host::ui
