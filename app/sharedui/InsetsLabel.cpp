/*
 * Puts one margin between the label's edges and its text. Drawing, natural size and fitting size
 * all read that margin. Setting it invalidates the natural size and the layout, so both are
 * computed again.
 */
#include "app/sharedui/InsetsLabel.h"

using namespace host::ui;

void InsetsLabel::setEdgeInsets(const EdgeInsets& insets)
{
    m_edgeInsets = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

Rect InsetsLabel::textRect(const Rect& bounds, int numberOfLines) const
{
    return Label::textRect(bounds.inset(m_edgeInsets), numberOfLines);
}

Size InsetsLabel::intrinsicContentSize() const
{
    Size size = Label::intrinsicContentSize();
    return {size.width + m_edgeInsets.horizontal(), size.height + m_edgeInsets.vertical()};
}

Size InsetsLabel::sizeThatFits(Size size) const
{
    // The margin comes off before the base label is asked and goes back on after: with 10-point
    // sides, a 200 width asks about 180 and adds 20.
    Size inner = Label::sizeThatFits({size.width - m_edgeInsets.horizontal(), size.height - m_edgeInsets.vertical()});
    return {inner.width + m_edgeInsets.horizontal(), inner.height + m_edgeInsets.vertical()};
}
