/*
 * Holds a page count and a current index that its setters keep in range, and can hide itself
 * entirely when there is only one page. Dot colours are optional: unset tints fall back at draw
 * time to white for the current page and translucent white for the others. A change of page count
 * updates its intrinsic size.
 */
#pragma once
// Page dots; a tap on the left or right half moves one page and sends ValueChanged.
#include "host/ui/Control.h"

namespace host::ui {

class PageControl : public Control {
public:
    PageControl();

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSingle; }
    void setHidesForSinglePage(bool hides) { m_hidesForSingle = hides; }
    const std::optional<Color>& pageIndicatorTintColor() const { return m_tint; }
    void setPageIndicatorTintColor(std::optional<Color> c) { m_tint = c; }
    const std::optional<Color>& currentPageIndicatorTintColor() const { return m_currentTint; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> c) { m_currentTint = c; }

    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context, const Rect& rect) const override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    int m_pages = 0;
    int m_current = 0;
    bool m_hidesForSingle = false;
    std::optional<Color> m_tint;
    std::optional<Color> m_currentTint;
};

} // namespace host::ui
