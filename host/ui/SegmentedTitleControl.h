#pragma once
// A row of titled segments of equal width with a selection indicator under the chosen title, as pages
// above a paging view use it: per-state title font and colour (normal, selected), the indicator's
// colour, and a bottom border only. A tap on a segment selects it and calls the index-change
// callback; setting the index from code (a page came to rest) moves the indicator without calling
// it, so the two stay in step without echoing each other.
#include "host/graphics/Color.h"
#include "host/graphics/Font.h"
#include "host/ui/Control.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class Button;

class SegmentedTitleControl : public Control {
public:
    static constexpr int kNoSegment = -1;
    static constexpr double kIndicatorHeight = 2;
    static constexpr double kBorderWidth = 0.5;

    using IndexChangeBlock = std::function<void(int index)>;

    SegmentedTitleControl();

    // New titles select the first one (none for an empty list).
    void setTitles(std::vector<std::string> titles);
    const std::vector<std::string>& titles() const { return m_titles; }
    int numberOfSegments() const { return static_cast<int>(m_titles.size()); }

    int selectedIndex() const { return m_selected; }
    // From code: no callback. An index out of range changes nothing.
    void setSelectedIndex(int index);

    void setTitleFont(Font font, ControlState state = ControlStates::Normal);
    void setTitleColor(Color color, ControlState state = ControlStates::Normal);
    void setIndicatorColor(Color color);
    const Color& indicatorColor() const { return m_indicatorColor; }
    void setBorderColor(Color color);
    // Called with the new index when a tap changes the selection.
    void setIndexChangeBlock(IndexChangeBlock block) { m_indexChange = std::move(block); }

    // The segment buttons and the indicator (tests and pictures).
    const std::vector<std::shared_ptr<Button>>& segmentButtons() const { return m_buttons; }
    const std::shared_ptr<View>& indicator() const { return m_indicator; }

    void layoutSubviews() override;

private:
    void rebuild();
    void applyLooks();
    void tapped(int index);

    std::vector<std::string> m_titles;
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::shared_ptr<View> m_indicator;
    std::shared_ptr<View> m_border;
    int m_selected = kNoSegment;
    Font m_normalFont = Font::system(16);
    Font m_selectedFont = Font::system(16);
    Color m_normalColor = Color::fromRgb(0x333333);
    Color m_selectedColor = Color::fromRgb(0x007AFF);
    Color m_indicatorColor = Color::fromRgb(0x007AFF);
    IndexChangeBlock m_indexChange;
};

} // namespace host::ui
