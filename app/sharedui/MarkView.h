#pragma once
// Marks regions with red ovals: one inscribed in each rectangle given.
#include "host/ui/View.h"

#include <vector>

class MarkView : public host::ui::View {
public:
    using View::View;

    void updateMarkRects(std::vector<host::ui::Rect> rects);
    const std::vector<host::ui::Rect>& mRects() const { return m_rects; }

    void draw(host::ui::GraphicsContext& context, const host::ui::Rect& rect) const override;

private:
    std::vector<host::ui::Rect> m_rects;
};
