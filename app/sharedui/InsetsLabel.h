/*
 * The inset overrides of text rect, natural size and fitting size all read the single stored
 * margin, so the setter changes all three together.
 */
#pragma once
// A label whose text keeps a margin from its edges.
#include "host/ui/Label.h"

class InsetsLabel : public host::ui::Label {
public:
    using Label::Label;

    const host::ui::EdgeInsets& edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const host::ui::EdgeInsets& insets);

    host::ui::Rect textRect(const host::ui::Rect& bounds, int numberOfLines) const override;
    host::ui::Size intrinsicContentSize() const override;
    host::ui::Size sizeThatFits(host::ui::Size size) const override;

private:
    host::ui::EdgeInsets m_edgeInsets;
};
