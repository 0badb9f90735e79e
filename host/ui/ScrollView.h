#pragma once
// A scroll view: shows part of its content (contentSize), moved by dragging or by setting contentOffset,
// optionally snapping to pages of its own size, and zooming the view its delegate names between the
// minimum and maximum zoom scale. The offset never leaves the content (no rubber banding).
#include "host/ui/View.h"

#include <memory>

namespace host::ui {

class PanGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual View* viewForZooming(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View* view, double scale) {}
};

class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset);
    // The offsets the content may take.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    void scrollRectToVisible(const Rect& rect, bool animated);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool v) { m_alwaysBounceVertical = v; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool v) { m_alwaysBounceHorizontal = v; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return false; }
    // The page a paging scroll view shows (by its width).
    int currentPage() const;

    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minZoom; }
    void setMinimumZoomScale(double scale) { m_minZoom = scale; }
    double maximumZoomScale() const { return m_maxZoom; }
    void setMaximumZoomScale(double scale) { m_maxZoom = scale; }
    // Zooms so that rect (in the zoomed view's coordinates) fills the scroll view.
    void zoomToRect(const Rect& rect, bool animated);

    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return m_delegate.lock(); }
    void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    PanGestureRecognizer& panGestureRecognizer() { return *m_pan; }


protected:
    void boundsDidChange(const Rect& oldBounds) override;
    virtual void didScroll() {}
    Point clampOffset(Point offset) const;

private:
    void onPan();
    View* zoomView();
    void applyZoom(double scale);

    Size m_contentSize;
    EdgeInsets m_contentInset;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    bool m_dragging = false;
    double m_zoomScale = 1;
    double m_minZoom = 1;
    double m_maxZoom = 1;
    Point m_dragStartOffset;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::shared_ptr<PanGestureRecognizer> m_pan;
};

} // namespace host::ui
