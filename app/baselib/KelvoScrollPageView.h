#pragma once
// A paging scroll view that lays its page views side by side (direction 1) or one below the other (any
// other direction), each the size of the view's frame when they are set, and scrolls between them by
// index. Page views carry the tags 100000 + their index; other subviews (tags below) are left alone.
// A later change of the frame does not move the pages: set the views again once the frame is known.
#include "host/ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <vector>

class KelvoScrollPageView : public host::ui::ScrollView {
public:
    static constexpr int kPageTagBase = 100000;

    explicit KelvoScrollPageView(const host::ui::Rect& frame = {}, std::uint64_t scrollDirection = 1);

    const std::vector<std::shared_ptr<host::ui::View>>& views() const { return m_views; }
    // Accepts only a list whose first element is a view; anything else changes nothing.
    void setViews(const std::vector<std::shared_ptr<host::ui::View>>& views);
    void updatePageViews(const std::vector<std::shared_ptr<host::ui::View>>& pages);
    void scrollToIndex(std::uint64_t index, bool animated);
    // The offset of a page by the view's own direction (the argument is not consulted).
    host::ui::Point contentOffsetForscrollDirection(std::uint64_t direction, std::uint64_t index) const;

    std::uint64_t scrollDirection() const { return m_scrollDirection; }
    // The property setter: always changes the direction.
    void setScrollDirection(std::uint64_t direction) { m_scrollDirection = direction; }
    // Changes the direction only while none is set (0).
    void setscrollDirection(std::uint64_t direction);

    // The page under the content offset (fraction cut off, never below 0; 0 for a view without size).
    std::uint64_t currentIndex() const;

private:
    std::vector<std::shared_ptr<host::ui::View>> m_views;
    std::uint64_t m_scrollDirection = 0;
};
