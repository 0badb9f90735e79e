/*
 * Builds a cell's view tree and keeps it in step with the cell's state. The constructor makes a
 * content view that resizes with the cell, plus a gray default selection backdrop that stays out
 * of the tree until needed. Labels and the image view are created lazily inside the content view.
 * updateSelectionLook moves the chosen backdrop in or out below the content view whenever
 * selection, highlight or the custom backdrop changes. layoutSubviews splits the width between the
 * accessory and the content, then places the image, the labels for each style, the backdrops and
 * the separator. draw strokes a chevron or checkmark only when no accessory view is set.
 */
#include "host/ui/TableViewCell.h"

#include "host/graphics/GraphicsContext.h"

#include <algorithm>

namespace host::ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier))
{
    setBackgroundColor(Color::white());
    m_contentView = std::make_shared<View>(bounds());
    // The content view follows the cell's size even before layoutSubviews runs; layoutSubviews
    // then sets its frame explicitly to leave room for the accessory.
    m_contentView->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    addSubview(m_contentView);
    // Not added as a subview here; updateSelectionLook inserts it only while the cell is selected
    // or highlighted.
    m_defaultSelectedBackground = std::make_shared<View>();
    m_defaultSelectedBackground->setBackgroundColor(Color(0.82, 0.82, 0.84, 1));
}

Label& TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        m_textLabel->setFont(Font::system(17));
        m_contentView->addSubview(m_textLabel);
        // The new label has no frame until the next layout, which this requests.
        setNeedsLayout();
    }
    return *m_textLabel;
}

Label& TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = std::make_shared<Label>();
        // Subtitle puts a 12-point black detail under the title; the other styles use a 17-point
        // gray detail.
        bool subtitle = m_style == TableViewCellStyle::Subtitle;
        m_detailTextLabel->setFont(Font::system(subtitle ? 12 : 17));
        m_detailTextLabel->setTextColor(subtitle ? Color::black() : Color::gray());
        // Right-aligned because layoutSubviews pins the Value1 detail label to the right edge of
        // the content.
        if (m_style == TableViewCellStyle::Value1)
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return *m_detailTextLabel;
}

ImageView& TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return *m_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessoryType = type;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    // The old view is detached only if it is still this cell's subview, so a view the caller has
    // moved elsewhere is left where it is.
    if (m_accessoryView && m_accessoryView->superview() == this)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView && m_backgroundView->superview() == this)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView)
        insertSubview(m_backgroundView, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview() == this)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    // No layout is requested; updateSelectionLook sets the backdrop's frame directly when it shows
    // it.
    updateSelectionLook();
}

void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    m_highlighted = highlighted;
    updateSelectionLook();
}

void TableViewCell::updateSelectionLook()
{
    // A custom selected background takes precedence over the default gray one.
    View* shown = m_selectedBackgroundView ? m_selectedBackgroundView.get() : m_defaultSelectedBackground.get();
    // Selection style None only suppresses the look; m_selected and m_highlighted are still
    // recorded.
    bool on = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    // Takes out whichever backdrop is not the chosen one, for example the default one left in
    // place when a custom backdrop is set while the cell is selected.
    for (View* v : {m_selectedBackgroundView.get(), m_defaultSelectedBackground.get()})
        if (v && v != shown && v->superview() == this)
            v->removeFromSuperview();
    if (on) {
        auto ptr = shown == m_selectedBackgroundView.get() ? m_selectedBackgroundView : m_defaultSelectedBackground;
        // Inserted below the content view so the labels stay drawn over the backdrop.
        if (ptr->superview() != this)
            insertSubviewBelow(ptr, m_contentView.get());
        ptr->setFrame(bounds());
    } else if (shown->superview() == this) {
        shown->removeFromSuperview();
    }
    // Both pointers are cast to View* so the initializer list has a single element type;
    // dynamic_cast of a null pointer yields null, so labels not yet created are skipped.
    for (View* l : {static_cast<View*>(m_textLabel.get()), static_cast<View*>(m_detailTextLabel.get())})
        if (auto* label = dynamic_cast<Label*>(l))
            label->setHighlighted(on);
}

void TableViewCell::setSeparator(bool visible, const Color& color)
{
    // Hidden rather than removed, so the same separator view is shown again on the next call.
    if (!visible) {
        if (m_separatorView)
            m_separatorView->setHidden(true);
        return;
    }
    if (!m_separatorView) {
        m_separatorView = std::make_shared<View>();
        // Touches on the thin line pass through to the cell.
        m_separatorView->setUserInteractionEnabled(false);
        addSubview(m_separatorView);
    }
    m_separatorView->setHidden(false);
    m_separatorView->setBackgroundColor(color);
    setNeedsLayout();
}

void TableViewCell::layoutSubviews()
{
    View::layoutSubviews();
    Rect b = bounds();
    double accessoryWidth = 0;
    if (m_accessoryView) {
        Size s = m_accessoryView->frame().size;
        // The accessory view keeps its own size, 15 points from the right and centred vertically.
        // For a 320-wide cell and a 24-wide view, it sits at x=281 and the content view is 281
        // wide.
        m_accessoryView->setFrame({b.width() - 15 - s.width, (b.height() - s.height) / 2, s.width, s.height});
        accessoryWidth = s.width + 15;
    } else if (m_accessoryType != TableViewCellAccessoryType::None) {
        // 33 points are reserved for any drawn accessory type, including the two that draw nothing
        // in draw.
        accessoryWidth = 33;
    }
    m_contentView->setFrame({0, 0, b.width() - accessoryWidth, b.height()});
    if (m_backgroundView)
        m_backgroundView->setFrame(b);
    Rect c = m_contentView->bounds();
    double x = 15;
    // An image view without an image takes no room. A 40-wide image moves the text start from 15
    // to 70.
    if (m_imageView && m_imageView->image()) {
        Size s = m_imageView->intrinsicContentSize();
        m_imageView->setFrame({15, (c.height() - s.height) / 2, s.width, s.height});
        x = 15 + s.width + 15;
    }
    double right = c.width() - 15;
    if (m_textLabel && m_style != TableViewCellStyle::Subtitle) {
        Size ts = m_textLabel->intrinsicContentSize();
        // Value1 and Value2 cap the title at its intrinsic width; Default overrides that and gives
        // the title the whole span.
        double w = std::min(ts.width, std::max(0.0, right - x));
        if (m_style == TableViewCellStyle::Default)
            w = std::max(0.0, right - x);
        m_textLabel->setFrame({x, 0, w, c.height()});
    }
    if (m_detailTextLabel && m_style == TableViewCellStyle::Value1) {
        Size ds = m_detailTextLabel->intrinsicContentSize();
        double w = std::min(ds.width, std::max(0.0, right - x));
        // The detail label ends at the right margin, with its width capped by its text and by the
        // space after x.
        m_detailTextLabel->setFrame({right - w, 0, w, c.height()});
    }
    if (m_style == TableViewCellStyle::Subtitle) {
        Size ts = m_textLabel ? m_textLabel->intrinsicContentSize() : Size{};
        Size ds = m_detailTextLabel ? m_detailTextLabel->intrinsicContentSize() : Size{};
        // Title and detail are stacked and centred as a pair. With a height of 44 and label
        // heights of 20 and 15, top is 4.5.
        double top = (c.height() - ts.height - ds.height) / 2;
        if (m_textLabel)
            m_textLabel->setFrame({x, top, std::max(0.0, right - x), ts.height});
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({x, top + ts.height, std::max(0.0, right - x), ds.height});
    }
    // Backdrops are refitted only while they are in the tree, since they are not laid out when
    // off.
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview() == this)
        m_selectedBackgroundView->setFrame(b);
    if (m_defaultSelectedBackground->superview() == this)
        m_defaultSelectedBackground->setFrame(b);
    if (m_separatorView) {
        // Raised on every layout so that a background or backdrop inserted later cannot cover it.
        bringSubviewToFront(m_separatorView.get());
        // A 0.5-point line at the bottom edge. In a 320-wide cell with a left inset of 15, it runs
        // from x=15 and is 305 wide.
        m_separatorView->setFrame({m_separatorInset.left, b.height() - 0.5,
                                   std::max(0.0, b.width() - m_separatorInset.left - m_separatorInset.right), 0.5});
    }
}

void TableViewCell::draw(GraphicsContext& gc, const Rect&) const
{
    Rect b = bounds();
    // An accessoryView replaces the drawn shapes, even when an accessoryType is also set.
    if (m_accessoryType == TableViewCellAccessoryType::DisclosureIndicator && !m_accessoryView) {
        BezierPath chevron;
        double x = b.width() - 22, y = b.height() / 2;
        chevron.moveTo({x, y - 6});
        chevron.addLineTo({x + 6, y});
        chevron.addLineTo({x, y + 6});
        chevron.lineWidth = 2;
        chevron.lineCap = LineCap::Round;
        chevron.lineJoin = LineJoin::Round;
        gc.setStrokeColor(Color(0.78, 0.78, 0.8, 1));
        gc.strokePath(chevron);
    } else if (m_accessoryType == TableViewCellAccessoryType::Checkmark && !m_accessoryView) {
        BezierPath check;
        double x = b.width() - 28, y = b.height() / 2;
        check.moveTo({x, y});
        check.addLineTo({x + 5, y + 5});
        check.addLineTo({x + 14, y - 6});
        check.lineWidth = 2;
        check.lineCap = LineCap::Round;
        // The checkmark follows the tint colour, while the chevron uses a fixed gray.
        gc.setStrokeColor(tintColor());
        gc.strokePath(check);
    }
}

} // namespace host::ui
