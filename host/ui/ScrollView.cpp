/*
 * Scrolling moves the view's bounds origin: contentOffset is bounds().origin, and boundsDidChange
 * turns each origin change into layout, didScroll and scrollViewDidScroll. A pan recognizer made
 * in the constructor drives onPan, which sets the offset from the drag start minus the translation
 * and, with paging, animates to a page on release. Zooming scales the delegate's viewForZooming
 * and resizes the content to match. clampOffset keeps offsets between minimumContentOffset and
 * maximumContentOffset.
 */
#include "host/ui/ScrollView.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame)
{
    // Clipping keeps content outside the bounds window from drawing.
    setClipsToBounds(true);
    m_pan = std::make_shared<PanGestureRecognizer>();
    m_pan->addTarget([this](GestureRecognizer&) { onPan(); });
    addGestureRecognizer(m_pan);
}

ScrollView::~ScrollView() = default;

void ScrollView::setContentSize(Size size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    m_contentInset = inset;
    setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const { return {-m_contentInset.left, -m_contentInset.top}; }

Point ScrollView::maximumContentOffset() const
{
    Size b = bounds().size;
    Point min = minimumContentOffset();
    // Maximum is content plus trailing inset minus the visible size, never below the minimum:
    // content 1000 wide in 375-wide bounds gives x 625; content 200 wide gives 0.
    return {std::max(min.x, m_contentSize.width + m_contentInset.right - b.width),
            std::max(min.y, m_contentSize.height + m_contentInset.bottom - b.height)};
}

Point ScrollView::clampOffset(Point o) const
{
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(o.x, min.x, max.x), std::clamp(o.y, min.y, max.y)};
}

void ScrollView::setContentOffset(Point offset)
{
    Rect b = bounds();
    // An unchanged origin returns early, so no scroll notification fires; the offset is not
    // clamped here.
    if (b.origin == offset)
        return;
    setBounds({offset, b.size});
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    // The completion holds only a weak pointer, so a view destroyed during the animation gets no
    // delegate call.
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(weak_from_this().lock());
    View::animate(0.3, [&] { setContentOffset(offset); }, [weak](bool) {
        if (auto v = std::static_pointer_cast<ScrollView>(weak.lock()))
            if (auto d = v->scrollDelegate())
                d->scrollViewDidEndScrollingAnimation(*v);
    });
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Rect b = bounds();
    Point o = b.origin;
    // Each axis moves only as far as needed: a rect before the bounds aligns its leading edge, one
    // past them its trailing edge; bounds y 0 to 600 and rect y 700 to 750 give y = 150.
    if (rect.minX() < b.minX())
        o.x = rect.minX();
    else if (rect.maxX() > b.maxX())
        o.x = rect.maxX() - b.width();
    if (rect.minY() < b.minY())
        o.y = rect.minY();
    else if (rect.maxY() > b.maxY())
        o.y = rect.maxY() - b.height();
    setContentOffset(clampOffset(o), animated);
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

int ScrollView::currentPage() const
{
    double w = bounds().width();
    // Rounds to the nearest page: offset 560 in a 375-wide view is 1.49 and gives page 1, 570
    // gives page 2.
    return w > 0 ? static_cast<int>(std::lround(contentOffset().x / w)) : 0;
}

void ScrollView::boundsDidChange(const Rect& oldBounds)
{
    // Only origin changes count as scrolling; a size change alone sends nothing.
    if (oldBounds.origin != bounds().origin) {
        setNeedsLayout();
        didScroll();
        if (auto d = scrollDelegate())
            d->scrollViewDidScroll(*this);
    }
}

void ScrollView::onPan()
{
    // Holds a strong reference for the rest of the call; the paging completion's weak pointer is
    // taken from it.
    auto keep = weak_from_this().lock();
    GestureState s = m_pan->state();
    Size b = bounds().size;
    // An axis moves only when the content exceeds the bounds on it or its alwaysBounce flag is
    // set; the other axis keeps its drag-start value.
    bool horizontal = m_contentSize.width > b.width || m_alwaysBounceHorizontal;
    bool vertical = m_contentSize.height > b.height || m_alwaysBounceVertical;
    if (s == GestureState::Began) {
        m_dragging = true;
        m_dragStartOffset = contentOffset();
        if (auto d = scrollDelegate())
            d->scrollViewWillBeginDragging(*this);
    }
    if (s == GestureState::Began || s == GestureState::Changed) {
        // The offset is the drag start minus the total translation, not an accumulated delta:
        // dragging 100 points left from x 0 gives x 100 before clamping.
        Point t = m_pan->translation(this);
        Point o = m_dragStartOffset;
        if (horizontal)
            o.x -= t.x;
        if (vertical)
            o.y -= t.y;
        setContentOffset(clampOffset(o));
        return;
    }
    // Any other state returns here without ending the drag.
    if (s != GestureState::Ended && s != GestureState::Cancelled)
        return;
    m_dragging = false;
    if (!m_pagingEnabled) {
        if (auto d = scrollDelegate())
            d->scrollViewDidEndDragging(*this, false);
        return;
    }
    if (auto d = scrollDelegate())
        d->scrollViewDidEndDragging(*this, true);
    // Settle on a page: the nearest one, or the next in the direction of a quick flick.
    Point v = m_pan->velocity(this);
    Point o = contentOffset();
    Point target = o;
    // A flick faster than 300 points/s moves one page from the page the drag began on; otherwise
    // the nearest page wins. With pages 375 wide, a drag started at 0 and released at 100 at
    // velocity -400 targets 375; slower, it rounds back to 0.
    auto settle = [](double offset, double start, double page, double velocity) {
        if (page <= 0)
            return offset;
        double startPage = std::round(start / page);
        double p = std::round(offset / page);
        if (velocity < -300)
            p = startPage + 1;
        else if (velocity > 300)
            p = startPage - 1;
        return p * page;
    };
    if (horizontal)
        target.x = settle(o.x, m_dragStartOffset.x, b.width, v.x);
    if (vertical)
        target.y = settle(o.y, m_dragStartOffset.y, b.height, v.y);
    // The clamp stops the last page from passing maximumContentOffset.
    target = clampOffset(target);
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(keep);
    View::animate(0.25, [&] { setContentOffset(target); }, [weak](bool) {
        if (auto v = std::static_pointer_cast<ScrollView>(weak.lock()))
            if (auto d = v->scrollDelegate())
                d->scrollViewDidEndDecelerating(*v);
    });
}

View* ScrollView::zoomView()
{
    auto d = scrollDelegate();
    return d ? d->viewForZooming(*this) : nullptr;
}

void ScrollView::applyZoom(double scale)
{
    View* z = zoomView();
    if (!z)
        return;
    // The zoom view gets a scale transform, its centre is put at half the scaled size, and the
    // content takes the scaled size: bounds 200 x 100 at scale 2 give centre (200, 100) and
    // content 400 x 200.
    m_zoomScale = scale;
    Rect zb = z->bounds();
    z->setTransform(AffineTransform::scale(scale, scale));
    z->setCenter({zb.width() * scale / 2, zb.height() * scale / 2});
    setContentSize({zb.width() * scale, zb.height() * scale});
    // Re-clamping keeps the offset valid when the content shrinks.
    setContentOffset(clampOffset(contentOffset()));
    if (auto d = scrollDelegate())
        d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    // The upper bound is raised to the minimum when the maximum is smaller, so std::clamp never
    // gets lo above hi; with the defaults 1 and 1 every scale becomes 1.
    scale = std::clamp(scale, m_minZoom, std::max(m_minZoom, m_maxZoom));
    // Without a zoom view only the stored scale changes and no delegate is called.
    if (!zoomView()) {
        m_zoomScale = scale;
        return;
    }
    if (animated)
        View::animate(0.3, [&] { applyZoom(scale); });
    else
        applyZoom(scale);
    if (auto d = scrollDelegate())
        d->scrollViewDidEndZooming(*this, zoomView(), m_zoomScale);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated)
{
    Size b = bounds().size;
    if (rect.isEmpty() || b.isEmpty())
        return;
    // The smaller ratio makes the whole rect fit: bounds 300 x 600 and a 100 x 100 rect give scale
    // 3, before the zoom limits apply.
    double scale = std::min(b.width / rect.width(), b.height / rect.height());
    setZoomScale(scale, animated);
    // The rect's origin is turned into content coordinates with m_zoomScale, the scale left after
    // clamping.
    setContentOffset(clampOffset({rect.x() * m_zoomScale, rect.y() * m_zoomScale}), animated);
}

} // namespace host::ui
