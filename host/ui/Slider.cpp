/*
 * Implements the slider around a fixed 28-point thumb. The range setters keep the minimum at most
 * the maximum and re-clamp the value. Tracking maps each touch's x through valueAt, and drawing
 * places the thumb by the value's fraction of the range.
 */
#include "host/ui/Slider.h"

#include "host/graphics/GraphicsContext.h"

#include <algorithm>

namespace host::ui {

namespace {
constexpr double kThumb = 28;
}

Slider::Slider() : Slider(Rect{}) {}
Slider::Slider(const Rect& frame) : Control(frame) {}

// The animated flag is ignored. The upper bound max(min, max) keeps clamp's low-not-above-high
// requirement even when the range is inverted.
void Slider::setValue(double value, bool) { m_value = std::clamp(value, m_min, std::max(m_min, m_max)); }

void Slider::setMinimumValue(double v)
{
    m_min = v;
    if (m_max < m_min)
        m_max = m_min;
    setValue(m_value);
}

void Slider::setMaximumValue(double v)
{
    m_max = v;
    if (m_min > m_max)
        m_min = m_max;
    setValue(m_value);
}

double Slider::valueAt(Point p) const
{
    // Positions are measured from the thumb's center at the left end, and usable is at least 1 so
    // the division never hits zero. Example: width 228 and x 114 give (114 - 14) / 200 = 0.5.
    double usable = std::max(1.0, bounds().width() - kThumb);
    double f = std::clamp((p.x - kThumb / 2) / usable, 0.0, 1.0);
    return m_min + (m_max - m_min) * f;
}

void Slider::track(const Touch& touch)
{
    double v = valueAt(touch.location(this));
    if (v == m_value)
        return;
    m_value = v;
    m_changed = true;
    if (m_continuous)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

bool Slider::beginTracking(const Touch& touch, const Event&)
{
    // Cleared for each drag, so a non-continuous slider reports on release only if this drag moved
    // the value.
    m_changed = false;
    track(touch);
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&)
{
    track(touch);
    return true;
}

void Slider::endTracking(const Touch* touch, const Event*)
{
    if (touch)
        track(*touch);
    if (!m_continuous && m_changed)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Slider::draw(GraphicsContext& gc, const Rect&) const
{
    Rect b = bounds();
    double y = b.height() / 2;
    double usable = std::max(0.0, b.width() - kThumb);
    // An empty range puts the thumb at the left end instead of dividing by zero.
    double f = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
    double x = kThumb / 2 + usable * f;
    gc.setFillColor(m_maxTint.value_or(Color(0.85, 0.85, 0.87, 1)));
    gc.fillPath(BezierPath::roundedRect({kThumb / 2, y - 1.5, usable, 3}, 1.5));
    gc.setFillColor(m_minTint.value_or(tintColor()));
    gc.fillPath(BezierPath::roundedRect({kThumb / 2, y - 1.5, x - kThumb / 2, 3}, 1.5));
    gc.setFillColor(Color::white());
    gc.fillEllipse({x - kThumb / 2, y - kThumb / 2, kThumb, kThumb});
    gc.setStrokeColor(Color(0, 0, 0, 0.15));
    gc.strokeEllipse({x - kThumb / 2, y - kThumb / 2, kThumb, kThumb});
}

} // namespace host::ui
