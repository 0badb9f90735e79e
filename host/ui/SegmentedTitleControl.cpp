/*
 * Each title becomes a Button whose TouchUpInside calls tapped with its index; rebuild replaces
 * the buttons whenever the titles change, and applyLooks pushes the current fonts, colours and
 * selection into them and into the indicator. layoutSubviews splits the width equally above a
 * bottom border and centres the indicator under the selected title. A tap notifies through the
 * index-change block and ValueChanged, while setSelectedIndex only restyles.
 */
#include "host/ui/SegmentedTitleControl.h"

#include "host/graphics/TextLayout.h"
#include "host/ui/Button.h"

#include <algorithm>

namespace host::ui {

SegmentedTitleControl::SegmentedTitleControl()
{
    m_border = std::make_shared<View>();
    m_border->setBackgroundColor(Color::fromRgb(0xE5E5E5));
    addSubview(m_border);
    m_indicator = std::make_shared<View>();
    m_indicator->setBackgroundColor(m_indicatorColor);
    m_indicator->setHidden(true);
    addSubview(m_indicator);
}

void SegmentedTitleControl::setTitles(std::vector<std::string> titles)
{
    m_titles = std::move(titles);
    m_selected = m_titles.empty() ? kNoSegment : 0;
    rebuild();
}

void SegmentedTitleControl::rebuild()
{
    // Old buttons leave the view tree before the list is cleared, so no stale segment stays on
    // screen.
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        auto button = Button::create();
        button->setTitle(m_titles[i]);
        const int index = static_cast<int>(i);
        // The index is captured by value, so each button reports its own position.
        button->addTarget(ControlEvent::TouchUpInside, [this, index](Control&) { tapped(index); });
        // Inserting at index 0 keeps the buttons beneath the border and indicator added in the
        // constructor.
        insertSubview(button, 0);
        m_buttons.push_back(std::move(button));
    }
    applyLooks();
    setNeedsLayout();
}

void SegmentedTitleControl::applyLooks()
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const bool selected = static_cast<int>(i) == m_selected;
        auto& button = m_buttons[i];
        // Fonts are swapped by this loop rather than by button state, so only the colours are set
        // per state.
        button->setTitleColor(m_normalColor, ControlStates::Normal);
        button->setTitleColor(m_selectedColor, ControlStates::Selected);
        button->titleLabel()->setFont(selected ? m_selectedFont : m_normalFont);
        button->setSelected(selected);
    }
    m_indicator->setBackgroundColor(m_indicatorColor);
    m_indicator->setHidden(m_selected == kNoSegment);
    setNeedsLayout();
}

void SegmentedTitleControl::setSelectedIndex(int index)
{
    // Out-of-range or unchanged indexes return, so kNoSegment cannot be set from here.
    if (index < 0 || index >= numberOfSegments() || index == m_selected)
        return;
    m_selected = index;
    applyLooks();
}

void SegmentedTitleControl::tapped(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    applyLooks();
    // Layout runs before the notifications, so the indicator already sits under the new title when
    // they run.
    layoutIfNeeded();
    if (m_indexChange)
        m_indexChange(index);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

// Any state containing the Selected bit sets the selected font; every other state sets the normal
// one.
void SegmentedTitleControl::setTitleFont(Font font, ControlState state)
{
    (state & ControlStates::Selected ? m_selectedFont : m_normalFont) = std::move(font);
    applyLooks();
}

void SegmentedTitleControl::setTitleColor(Color color, ControlState state)
{
    (state & ControlStates::Selected ? m_selectedColor : m_normalColor) = color;
    applyLooks();
}

void SegmentedTitleControl::setIndicatorColor(Color color)
{
    m_indicatorColor = color;
    applyLooks();
}

void SegmentedTitleControl::setBorderColor(Color color) { m_border->setBackgroundColor(color); }

void SegmentedTitleControl::layoutSubviews()
{
    Control::layoutSubviews();
    const Rect b = bounds();
    // The border takes the bottom kBorderWidth and the buttons fill the height above it.
    m_border->setFrame(Rect{0, b.size.height - kBorderWidth, b.size.width, kBorderWidth});
    if (m_buttons.empty())
        return;
    const double width = b.size.width / static_cast<double>(m_buttons.size());
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFrame(Rect{width * static_cast<double>(i), 0, width, b.size.height - kBorderWidth});
    if (m_selected == kNoSegment)
        return;
    // The indicator runs under the selected title, as wide as its text.
    const auto& title = m_titles[static_cast<std::size_t>(m_selected)];
    const double textWidth = TextLayout::size(title, m_selectedFont).width;
    // The indicator is the text width plus 8, capped at the segment width, and centred: a 120-wide
    // segment with 60-wide text gives an indicator 68 wide at x = 120 x index + 26.
    const double indicatorWidth = std::min(width, textWidth + 8);
    m_indicator->setFrame(Rect{width * m_selected + (width - indicatorWidth) / 2,
                               b.size.height - kBorderWidth - kIndicatorHeight, indicatorWidth, kIndicatorHeight});
}

} // namespace host::ui
