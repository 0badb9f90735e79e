/*
 * Keeps the current page inside 0…pages-1 (0 when there are none) through every setter and tap.
 * Each dot is 7 points wide on a 16-point pitch, centred in the bounds.
 */
#include "host/ui/PageControl.h"

#include "host/graphics/GraphicsContext.h"

#include <algorithm>

namespace host::ui {

PageControl::PageControl() = default;

void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    // Shrinking the count pulls the current page back, so going from 5 pages to 3 with page 4
    // current leaves page 2.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    invalidateIntrinsicContentSize();
}

void PageControl::setCurrentPage(int page) { m_current = std::clamp(page, 0, std::max(0, m_pages - 1)); }

Size PageControl::intrinsicContentSize() const { return {std::max(0, m_pages) * 16.0, 37}; }

void PageControl::touchesEnded(const TouchSet& touches, const Event& event)
{
    Control::touchesEnded(touches, event);
    if (!isEnabled() || touches.empty() || !isTouchInside())
        return;
    Point p = touches.front()->location(this);
    // A tap left of centre goes back one page and a tap elsewhere goes forward. At either end the
    // clamp leaves the page unchanged, and no event is sent.
    int next = p.x < bounds().midX() ? m_current - 1 : m_current + 1;
    next = std::clamp(next, 0, std::max(0, m_pages - 1));
    if (next == m_current)
        return;
    m_current = next;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void PageControl::draw(GraphicsContext& gc, const Rect&) const
{
    if (m_pages <= 0 || (m_hidesForSingle && m_pages == 1))
        return;
    Rect b = bounds();
    // The last dot ends at (n-1)*16+7. Three dots span 39 points, so the first starts 19.5 left of
    // midX.
    double total = m_pages * 16.0 - 9;
    double x = b.midX() - total / 2;
    for (int i = 0; i < m_pages; ++i) {
        gc.setFillColor(i == m_current ? m_currentTint.value_or(Color::white()) : m_tint.value_or(Color(1, 1, 1, 0.3)));
        gc.fillEllipse({x + i * 16.0, b.midY() - 3.5, 7, 7});
    }
}

} // namespace host::ui
