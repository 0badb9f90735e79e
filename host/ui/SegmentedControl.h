/*
 * Declares a segmented control that keeps titles, per-segment enabled flags and a selected index,
 * splits its width equally between segments and draws them itself; kNoSegment marks no selection.
 */
#pragma once
// Segments side by side; a tap selects one and sends ValueChanged.
#include "host/graphics/Font.h"
#include "host/ui/Control.h"

#include <vector>

namespace host::ui {

class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(std::vector<std::string> items = {});

    int numberOfSegments() const { return static_cast<int>(m_items.size()); }
    std::string titleForSegment(int index) const;
    void setTitle(std::string title, int index);
    void insertSegment(std::string title, int index);
    void removeSegment(int index);
    void removeAllSegments();
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    bool isSegmentEnabled(int index) const;
    // The using declaration keeps Control's whole-control setEnabled visible, which this
    // per-segment overload would otherwise hide.
    void setEnabled(bool enabled, int index);
    using Control::setEnabled;
    // The segment under a point.
    int segmentAt(Point point) const;

    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context, const Rect& rect) const override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    std::vector<std::string> m_items;
    // One flag per entry of m_items, kept in step by every insert and remove.
    std::vector<bool> m_enabled;
    // Either kNoSegment or a valid index into m_items.
    int m_selected = kNoSegment;
    Font m_font = Font::system(13);
};

} // namespace host::ui
