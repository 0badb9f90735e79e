/*
 * Builds the cell's view stack. A content view fills the bounds, an optional background view sits
 * beneath everything, and the selected background view sits just below the content view, but only
 * while the cell is selected or highlighted.
 */
#include "host/ui/CollectionViewCell.h"

namespace host::ui {

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame)
{
    m_contentView = std::make_shared<View>(bounds());
    // The flexible mask makes the content view follow size changes; layoutSubviews also resets its
    // frame to the bounds.
    m_contentView->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    addSubview(m_contentView);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    // The old view is detached only if it is still this cell's subview, so a view already moved
    // elsewhere is left where it is.
    if (m_backgroundView && m_backgroundView->superview() == this)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    // Index 0 puts the background view behind the content view and every other subview.
    if (m_backgroundView)
        insertSubview(m_backgroundView, 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview() == this)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    updateLook();
}

void CollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
    updateLook();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    updateLook();
}

// Inserts the view when either state turns on and removes it when both are off. It does nothing if
// no selected background view is set, so setSelected and setHighlighted then only record the flag.
void CollectionViewCell::updateLook()
{
    if (!m_selectedBackgroundView)
        return;
    bool on = m_selected || m_highlighted;
    if (on && m_selectedBackgroundView->superview() != this)
        insertSubviewBelow(m_selectedBackgroundView, m_contentView.get());
    else if (!on && m_selectedBackgroundView->superview() == this)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView->setFrame(bounds());
}

void CollectionViewCell::layoutSubviews()
{
    CollectionReusableView::layoutSubviews();
    m_contentView->setFrame(bounds());
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(bounds());
}

} // namespace host::ui
