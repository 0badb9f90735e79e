/*
 * Titles and per-segment enabled flags sit in two parallel vectors that each insert and remove
 * change together, while m_selected is shifted or cleared to keep pointing at the same segment.
 * Segments split the bounds width equally, and segmentAt and draw both use that split, so hit
 * testing matches what is painted. A tap is handled on touch end, and only a move to a different,
 * enabled segment sends ValueChanged.
 */
#include "host/ui/SegmentedControl.h"

#include "host/graphics/GraphicsContext.h"

#include <algorithm>

namespace host::ui {

SegmentedControl::SegmentedControl(std::vector<std::string> items) : m_items(std::move(items))
{
    // m_enabled must match m_items in length, since touchesEnded indexes it by segment.
    m_enabled.assign(m_items.size(), true);
    Size s = intrinsicContentSize();
    setFrame({0, 0, s.width, s.height});
}

std::string SegmentedControl::titleForSegment(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_items[index] : std::string();
}

void SegmentedControl::setTitle(std::string title, int index)
{
    if (index >= 0 && index < numberOfSegments())
        m_items[index] = std::move(title);
    invalidateIntrinsicContentSize();
}

void SegmentedControl::insertSegment(std::string title, int index)
{
    // Out-of-range indexes are clamped, so -1 prepends and a large index appends; a selection at
    // or after the insertion point moves up one, e.g. selected 1 with an insert at 1 becomes 2.
    index = std::clamp(index, 0, numberOfSegments());
    m_items.insert(m_items.begin() + index, std::move(title));
    m_enabled.insert(m_enabled.begin() + index, true);
    if (m_selected >= index)
        ++m_selected;
    invalidateIntrinsicContentSize();
}

void SegmentedControl::removeSegment(int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_items.erase(m_items.begin() + index);
    m_enabled.erase(m_enabled.begin() + index);
    // Removing the selected segment clears the selection instead of moving it to a neighbour.
    if (m_selected == index)
        m_selected = kNoSegment;
    else if (m_selected > index)
        --m_selected;
    invalidateIntrinsicContentSize();
}

void SegmentedControl::removeAllSegments()
{
    m_items.clear();
    m_enabled.clear();
    m_selected = kNoSegment;
    invalidateIntrinsicContentSize();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // Every out-of-range index, kNoSegment included, clears the selection.
    m_selected = (index >= 0 && index < numberOfSegments()) ? index : kNoSegment;
}

bool SegmentedControl::isSegmentEnabled(int index) const
{
    return index >= 0 && index < numberOfSegments() && m_enabled[index];
}

void SegmentedControl::setEnabled(bool enabled, int index)
{
    if (index >= 0 && index < numberOfSegments())
        m_enabled[index] = enabled;
}

int SegmentedControl::segmentAt(Point p) const
{
    // Points outside the bounds miss; inside, x divided by the segment width is clamped so the
    // right edge still maps to the last segment: width 300, 3 segments and x 250 give 2.
    if (m_items.empty() || !bounds().contains(p))
        return kNoSegment;
    double w = bounds().width() / m_items.size();
    return std::clamp(static_cast<int>(p.x / w), 0, numberOfSegments() - 1);
}

Size SegmentedControl::intrinsicContentSize() const
{
    double widest = 0;
    for (auto& t : m_items)
        widest = std::max(widest, TextLayout::size(t, m_font).width);
    // Every segment is as wide as the widest title plus 20: widest 40 with 3 items gives ceil(60 x
    // 3) = 180 by a fixed 32; an empty control still reports 20 wide.
    return {std::ceil((widest + 20) * std::max<std::size_t>(1, m_items.size())), 32};
}

void SegmentedControl::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Control's handling runs first, whatever happens below.
    Control::touchesEnded(touches, event);
    if (!isEnabled() || touches.empty())
        return;
    // Only the first touch in the set is hit-tested.
    int s = segmentAt(touches.front()->location(this));
    // Disabled segments and taps on the selected one change nothing and send no event.
    if (s == kNoSegment || !m_enabled[s] || s == m_selected)
        return;
    m_selected = s;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void SegmentedControl::draw(GraphicsContext& gc, const Rect&) const
{
    Rect b = bounds();
    Color tint = tintColor();
    BezierPath outline = BezierPath::roundedRect(b.insetBy(0.5, 0.5), 4);
    outline.lineWidth = 1;
    gc.setStrokeColor(tint);
    gc.strokePath(outline);
    if (m_items.empty())
        return;
    double w = b.width() / m_items.size();
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect seg{i * w, 0, w, b.height()};
        bool selected = i == m_selected;
        if (selected) {
            gc.setFillColor(tint);
            gc.fillRect(seg.insetBy(0.5, 0.5));
        }
        // Separators are 1-point fills at each segment's left edge, skipped for the first segment.
        if (i > 0) {
            gc.setFillColor(tint);
            gc.fillRect({seg.x(), 0, 1, b.height()});
        }
        Size ts = TextLayout::size(m_items[i], m_font);
        // Titles are centred vertically in their segment; the selected title is drawn white on the
        // tint fill.
        gc.drawText(m_items[i], {seg.x(), (b.height() - ts.height) / 2, w, ts.height}, m_font,
                    selected ? Color::white() : tint, TextAlignment::Center);
    }
}

} // namespace host::ui
