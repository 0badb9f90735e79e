/*
 * Implements the spinner. The constructor sizes the view to its style and hides it. startAnimating
 * and stopAnimating add or remove a repeating rotation under the layer key "spin" and show or hide
 * the view. draw paints twelve spokes whose alpha rises with their index, so the rotation makes
 * the shading appear to travel.
 */
#include "host/ui/ActivityIndicatorView.h"

#include "host/graphics/GraphicsContext.h"

#include <cmath>

namespace host::ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : m_style(style)
{
    // The frame comes from intrinsicContentSize, so a new indicator is 20×20 or 37×37 before any
    // layout runs.
    Size s = intrinsicContentSize();
    setFrame({0, 0, s.width, s.height});
    setUserInteractionEnabled(false);
    // It starts hidden because it is not animating yet and hidesWhenStopped defaults to true.
    setHidden(true);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style)
{
    m_style = style;
    invalidateIntrinsicContentSize();
}

Color ActivityIndicatorView::color() const
{
    // An explicit color wins; otherwise the two White styles draw white and every other style
    // draws mid-gray.
    if (m_color)
        return *m_color;
    switch (m_style) {
    case ActivityIndicatorStyle::WhiteLarge:
    case ActivityIndicatorStyle::White:
        return Color::white();
    default:
        return Color(0.5, 0.5, 0.5, 1);
    }
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // While it animates the view must stay visible, so the new flag only takes effect at the next
    // stop.
    if (!m_animating)
        setHidden(hides);
}

Size ActivityIndicatorView::intrinsicContentSize() const
{
    bool large = m_style == ActivityIndicatorStyle::WhiteLarge || m_style == ActivityIndicatorStyle::Large;
    return large ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::startAnimating()
{
    // The guard keeps a second call from replacing the running "spin" animation.
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    Animation spin("transform.rotation.z");
    spin.fromValue = 0.0;
    spin.toValue = 2 * M_PI;
    spin.duration = 1.0;
    spin.repeatCount = Animation::kRepeatForever;
    layer()->addAnimation(spin, "spin");
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    layer()->removeAnimation("spin");
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::draw(GraphicsContext& gc, const Rect&) const
{
    Rect b = bounds();
    // Spokes run from 45% to 90% of the radius; e.g. 20×20 bounds give r = 10, spokes from 4.5 to
    // 9 points, line width max(1.5, 1.6) = 1.6.
    double r = std::min(b.width(), b.height()) / 2;
    Point c = b.center();
    Color base = color();
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        BezierPath spoke;
        spoke.moveTo({c.x + std::cos(a) * r * 0.45, c.y + std::sin(a) * r * 0.45});
        spoke.addLineTo({c.x + std::cos(a) * r * 0.9, c.y + std::sin(a) * r * 0.9});
        spoke.lineWidth = std::max(1.5, r * 0.16);
        spoke.lineCap = LineCap::Round;
        // Alpha runs from 25% of the base alpha for spoke 0 up to 100% for spoke 11.
        gc.setStrokeColor(base.withAlpha(base.a * (0.25 + 0.75 * i / 11.0)));
        gc.strokePath(spoke);
    }
}

} // namespace host::ui
