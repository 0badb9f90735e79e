#pragma once
// A popup menu: a list of titles with optional icons, shown under a point of the key window over a
// transparent backdrop; choosing an item tells the delegate and closes the menu, a tap elsewhere closes
// it. Settings (colours, font size, item height) are applied by the caller's settings step before the
// menu shows.
#include "host/graphics/Color.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class PopupMenu;

class PopupMenuDelegate {
public:
    virtual ~PopupMenuDelegate() = default;
    virtual void popupMenuDidSelect(PopupMenu& menu, int index) {}
    virtual void popupMenuDidDismiss(PopupMenu& menu) {}
};

class PopupMenu : public View {
public:
    static constexpr double kDefaultFontSize = 15;
    static constexpr double kDefaultItemHeight = 44;
    static constexpr double kArrowHeight = 8;
    static constexpr double kMaxWidth = 343;

    PopupMenu(std::vector<std::string> titles, std::vector<std::string> icons, double width);

    // Shows the menu with its arrow at point (key window coordinates); settings runs first.
    static std::shared_ptr<PopupMenu> showAtPoint(Point point, std::vector<std::string> titles,
                                                  std::vector<std::string> icons, double menuWidth,
                                                  const std::function<void(PopupMenu&)>& settings = {});
    // The menu on screen now, if any.
    static std::shared_ptr<PopupMenu> current();

    const std::vector<std::string>& titles() const { return m_titles; }
    const std::vector<std::string>& icons() const { return m_icons; }
    double menuWidth() const { return m_width; }
    Point anchor() const { return m_anchor; }

    const Color& menuBackgroundColor() const { return m_menuBackground; }
    void setMenuBackgroundColor(const Color& c) { m_menuBackground = c; }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& c) { m_textColor = c; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }
    double itemHeight() const { return m_itemHeight; }
    void setItemHeight(double h) { m_itemHeight = h; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double r) { m_cornerRadius = r; }
    bool dismissOnSelected() const { return m_dismissOnSelected; }
    void setDismissOnSelected(bool d) { m_dismissOnSelected = d; }

    std::shared_ptr<PopupMenuDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PopupMenuDelegate> d) { m_delegate = std::move(d); }

    bool isShowing() const { return superview() != nullptr; }
    // What choosing an item does.
    void selectItem(int index);
    void dismiss();
    // The frame of item i in the menu's coordinates.
    Rect itemRect(int index) const;

    void draw(GraphicsContext& context, const Rect& rect) const override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    void buildItems();

    std::vector<std::string> m_titles;
    std::vector<std::string> m_icons;
    double m_width;
    Point m_anchor;
    Color m_menuBackground = Color::white();
    Color m_textColor = Color::black();
    double m_fontSize = kDefaultFontSize;
    double m_itemHeight = kDefaultItemHeight;
    double m_cornerRadius = 5;
    bool m_dismissOnSelected = true;
    double m_arrowX = 0;
    std::weak_ptr<PopupMenuDelegate> m_delegate;
    std::shared_ptr<View> m_backdrop;
};

} // namespace host::ui
