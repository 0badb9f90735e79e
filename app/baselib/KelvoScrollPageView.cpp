/*
 * Lays out page views in a paging scroll view and converts between page index and content offset.
 * Direction 1 is horizontal and any other value vertical. Page frames, content size, offsets and
 * currentIndex all use the frame size at the moment of the call. Page subviews are told apart from
 * others only by tags from kPageTagBase up.
 */
#include "app/baselib/KelvoScrollPageView.h"

#include <cmath>

using namespace host::ui;

KelvoScrollPageView::KelvoScrollPageView(const Rect& frame, std::uint64_t scrollDirection) : ScrollView(frame)
{
    // Bouncing is off and paging on, so the offset settles on whole pages.
    setBounces(false);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setPagingEnabled(true);
    // The constructor uses the setter that always assigns, so the given direction replaces the
    // initial 0.
    setScrollDirection(scrollDirection);
}

void KelvoScrollPageView::setViews(const std::vector<std::shared_ptr<View>>& views)
{
    // On rejection m_views keeps the last accepted list and the subviews stay as they are.
    if (views.empty() || !views.front())
        return;
    m_views = views;
    updatePageViews(m_views);
}

void KelvoScrollPageView::updatePageViews(const std::vector<std::shared_ptr<View>>& pages)
{
    // Old pages are collected first and removed afterwards, so the subview list is not changed
    // while it is walked.
    std::vector<std::shared_ptr<View>> old;
    for (auto& sub : subviews())
        if (sub->tag() >= kPageTagBase)
            old.push_back(sub);
    for (auto& sub : old)
        sub->removeFromSuperview();
    const Size size = frame().size;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A null entry is skipped but keeps its index, so later pages keep their slot and the
        // content size counts it. For example, three entries with a null middle one put pages at
        // offsets 0 and 2 widths, in 3 widths of content.
        if (!pages[i])
            continue;
        const Point origin = contentOffsetForscrollDirection(m_scrollDirection, i);
        pages[i]->setFrame({origin.x, origin.y, size.width, size.height});
        pages[i]->setTag(kPageTagBase + static_cast<int>(i));
        addSubview(pages[i]);
    }
    const double n = static_cast<double>(pages.size());
    // For example, a 320 x 480 frame with 4 pages gives 1280 x 480 for direction 1 and 320 x 1920
    // otherwise.
    setContentSize(m_scrollDirection == 1 ? Size{size.width * n, size.height} : Size{size.width, size.height * n});
}

void KelvoScrollPageView::scrollToIndex(std::uint64_t index, bool animated)
{
    setContentOffset(contentOffsetForscrollDirection(m_scrollDirection, index), animated);
}

Point KelvoScrollPageView::contentOffsetForscrollDirection(std::uint64_t, std::uint64_t index) const
{
    const Size size = frame().size;
    const double i = static_cast<double>(index);
    return m_scrollDirection == 1 ? Point{size.width * i, 0} : Point{0, size.height * i};
}

void KelvoScrollPageView::setscrollDirection(std::uint64_t direction)
{
    if (m_scrollDirection == 0)
        m_scrollDirection = direction;
}

std::uint64_t KelvoScrollPageView::currentIndex() const
{
    const Size size = frame().size;
    const double extent = m_scrollDirection == 1 ? size.width : size.height;
    if (!(extent > 0))
        return 0; // a page view without size has no page to be on
    const double at = (m_scrollDirection == 1 ? contentOffset().x : contentOffset().y) / extent;
    // For example, width 320 and offset x 500 give 1.5625, which is page 1. A negative offset
    // gives 0 instead of wrapping in the unsigned cast.
    return at <= 0 ? 0 : static_cast<std::uint64_t>(std::floor(at));
}
