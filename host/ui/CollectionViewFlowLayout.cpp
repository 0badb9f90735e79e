/*
 * Lays out all frames in one pass over the sections. Positions are tracked as across
 * (perpendicular to scrolling) and along (the scrolling axis), then turned into x and y by make.
 * Each section stacks an optional header, its leading inset, the lines of items, its trailing
 * inset and an optional footer. The final along position becomes the content size.
 */
#include "host/ui/CollectionViewFlowLayout.h"

#include "host/ui/CollectionView.h"

#include <algorithm>

namespace host::ui {

void CollectionViewFlowLayout::prepare(CollectionView& view)
{
    m_items.clear();
    m_headers.clear();
    m_footers.clear();
    bool vertical = scrollDirection == ScrollDirection::Vertical;
    Size bounds = view.bounds().size;
    double across = vertical ? bounds.width : bounds.height;
    // For each per-section value, a non-null delegate answer overrides the layout's property; a
    // missing delegate or a nullopt answer falls back to the property.
    auto d = view.flowLayoutDelegate();
    double along = 0; // position along the scrolling axis
    // Frames are built in (across, along) terms and turned at the end for horizontal scrolling.
    auto make = [&](double a, double l, double wa, double wl) {
        return vertical ? Rect{a, l, wa, wl} : Rect{l, a, wl, wa};
    };
    int sections = view.numberOfSections();
    for (int s = 0; s < sections; ++s) {
        EdgeInsets in = (d ? d->insetForSection(view, s) : std::nullopt).value_or(sectionInset);
        double lineSpacing = (d ? d->minimumLineSpacingForSection(view, s) : std::nullopt).value_or(minimumLineSpacing);
        double itemSpacing = (d ? d->minimumInteritemSpacingForSection(view, s) : std::nullopt).value_or(minimumInteritemSpacing);
        Size header = (d ? d->referenceSizeForHeader(view, s) : std::nullopt).value_or(headerReferenceSize);
        Size footer = (d ? d->referenceSizeForFooter(view, s) : std::nullopt).value_or(footerReferenceSize);
        double headerAlong = vertical ? header.height : header.width;
        if (headerAlong > 0) {
            m_headers[s] = make(0, along, across, headerAlong);
            along += headerAlong;
        }
        // inLead and inTrail are the insets across the scrolling axis and narrow the line width;
        // inStart and inEnd are along it and add space before and after the items.
        double inLead = vertical ? in.left : in.top, inTrail = vertical ? in.right : in.bottom;
        double inStart = vertical ? in.top : in.left, inEnd = vertical ? in.bottom : in.right;
        along += inStart;
        // Clamped at zero, so insets wider than the view leave no room instead of a negative
        // width.
        double avail = std::max(0.0, across - inLead - inTrail);
        int count = view.numberOfItems(s);
        std::vector<Size> sizes;
        for (int i = 0; i < count; ++i)
            sizes.push_back((d ? d->sizeForItem(view, {s, i}) : std::nullopt).value_or(itemSize));
        int i = 0;
        bool firstLine = true;
        while (i < count) {
            // Fill a line.
            int start = i;
            double used = 0;
            while (i < count) {
                double w = vertical ? sizes[i].width : sizes[i].height;
                double need = (i == start) ? w : used + itemSpacing + w;
                // The first item of a line is always taken, even if wider than avail, so each line
                // holds at least one item and the loop always advances. The 1e-9 absorbs rounding.
                // Example: avail 300, items 50 wide, spacing 10: running widths 50, 110, 170, 230
                // and 290 fit, and 350 breaks, giving 5 per line.
                if (i > start && need > avail + 1e-9)
                    break;
                used = need;
                ++i;
            }
            int n = i - start;
            bool lastLine = i >= count;
            double lineExtent = 0, total = 0;
            for (int k = start; k < i; ++k) {
                lineExtent = std::max(lineExtent, vertical ? sizes[k].height : sizes[k].width);
                total += vertical ? sizes[k].width : sizes[k].height;
            }
            if (!firstLine)
                along += lineSpacing;
            firstLine = false;
            double spacing = itemSpacing;
            double pos = inLead;
            // A lone item, even on the last line, is centred across the line. A full line with
            // more than one item spreads its spare room evenly: (300 − 250) / 4 = 12.5 between the
            // five items above. The last line keeps itemSpacing and starts at the leading inset.
            if (n == 1) {
                pos = inLead + (avail - total) / 2;
            } else if (!lastLine) {
                spacing = (avail - total) / (n - 1);
            }
            for (int k = start; k < i; ++k) {
                double w = vertical ? sizes[k].width : sizes[k].height;
                double h = vertical ? sizes[k].height : sizes[k].width;
                // Items shorter than the line's tallest item are centred along the axis within the
                // line's extent.
                m_items[{s, k}] = make(pos, along + (lineExtent - h) / 2, w, h);
                pos += w + spacing;
            }
            along += lineExtent;
        }
        along += inEnd;
        double footerAlong = vertical ? footer.height : footer.width;
        if (footerAlong > 0) {
            m_footers[s] = make(0, along, across, footerAlong);
            along += footerAlong;
        }
    }
    m_contentSize = vertical ? Size{across, along} : Size{along, across};
}

// Returns nullopt for an index path that the last prepare did not lay out, such as one past the
// item count.
std::optional<Rect> CollectionViewFlowLayout::frameForItem(IndexPath indexPath) const
{
    auto it = m_items.find(indexPath);
    return it == m_items.end() ? std::nullopt : std::optional<Rect>(it->second);
}

std::optional<Rect> CollectionViewFlowLayout::frameForHeader(int section) const
{
    auto it = m_headers.find(section);
    return it == m_headers.end() ? std::nullopt : std::optional<Rect>(it->second);
}

std::optional<Rect> CollectionViewFlowLayout::frameForFooter(int section) const
{
    auto it = m_footers.find(section);
    return it == m_footers.end() ? std::nullopt : std::optional<Rect>(it->second);
}

} // namespace host::ui
