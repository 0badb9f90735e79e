/*
 * Declares the cell and its style, selection-style and accessory enums. TableView is a friend so
 * that it can drive the private separator and selection-look hooks. Labels, the image view and the
 * separator stay null until first used.
 */
#pragma once
// A row of a table: content view (where subclasses put their views), the standard labels and image of
// the built-in styles, an accessory at the right, selection and highlight looks, and reuse.
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <string>

namespace host::ui {

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
// In the shown code only None changes anything; the other three values all show the same backdrop.
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3, DetailButton = 4 };

class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    TableViewCellStyle style() const { return m_style; }

    View& contentView() { return *m_contentView; }
    const std::shared_ptr<View>& contentViewPtr() const { return m_contentView; }
    // The built-in labels and image view, made on first use.
    Label& textLabel();
    Label& detailTextLabel();
    ImageView& imageView();
    // Tests for the label without creating it, unlike textLabel().
    bool hasTextLabel() const { return m_textLabel != nullptr; }

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    // Does not refresh the look; the new style applies at the next setSelected or setHighlighted.
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    EdgeInsets separatorInset() const { return m_separatorInset; }
    // Does not request layout; the inset is applied at the next layoutSubviews.
    void setSeparatorInset(const EdgeInsets& inset) { m_separatorInset = inset; }

    // Called before the cell is handed out again by dequeue.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) const override;

private:
    // Lets TableView call setSeparator and updateSelectionLook.
    friend class TableView;
    void updateSelectionLook();
    void setSeparator(bool visible, const Color& color);

    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessoryType = TableViewCellAccessoryType::None;
    std::shared_ptr<View> m_accessoryView;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Default;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    std::shared_ptr<View> m_defaultSelectedBackground;
    bool m_selected = false;
    bool m_highlighted = false;
    EdgeInsets m_separatorInset{0, 15, 0, 0};
    std::shared_ptr<View> m_separatorView;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

} // namespace host::ui
