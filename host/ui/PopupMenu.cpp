/*
 * Shows a single menu at a time, anchored to a point in the key window. The menu has an arrow
 * above rows of optional icons and titles, and a transparent backdrop beneath it that dismisses on
 * any outside tap. Selecting a row can dismiss the menu and then tells the delegate. Dismissing
 * tells the delegate only if the menu was showing.
 */
#include "host/ui/PopupMenu.h"

#include "host/graphics/GraphicsContext.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Application.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Window.h"

#include <algorithm>

namespace host::ui {

namespace {

// Weak, so a menu that is gone leaves current() null.
std::weak_ptr<PopupMenu> s_current;

// Takes a tap anywhere outside the menu and closes it.
class Backdrop : public View {
public:
    std::weak_ptr<PopupMenu> menu;
    void touchesEnded(const TouchSet&, const Event&) override
    {
        if (auto m = menu.lock())
            m->dismiss();
    }
};

} // namespace

PopupMenu::PopupMenu(std::vector<std::string> titles, std::vector<std::string> icons, double width)
    : m_titles(std::move(titles)), m_icons(std::move(icons)), m_width(std::min(width, kMaxWidth))
{
    setBackgroundColor(std::nullopt);
    setOpaque(false);
}

std::shared_ptr<PopupMenu> PopupMenu::current() { return s_current.lock(); }

std::shared_ptr<PopupMenu> PopupMenu::showAtPoint(Point point, std::vector<std::string> titles, std::vector<std::string> icons,
                                                  double menuWidth, const std::function<void(PopupMenu&)>& settings)
{
    // Opening a new menu closes the one already shown.
    if (auto old = current())
        old->dismiss();
    auto menu = std::make_shared<PopupMenu>(std::move(titles), std::move(icons), menuWidth);
    // settings runs on the new menu before its frame and rows are built.
    if (settings)
        settings(*menu);
    auto& app = Application::shared();
    auto window = app.keyWindowPtr();
    // Falls back to the first window when there is no key window. With no window at all, the menu
    // is returned unattached.
    if (!window) {
        auto all = app.windows();
        if (!all.empty())
            window = all.front();
    }
    menu->m_anchor = point;
    if (!window)
        return menu;
    auto backdrop = std::make_shared<Backdrop>();
    backdrop->menu = menu;
    backdrop->setFrame(window->bounds());
    backdrop->setAccessibilityIdentifier("popupmenu.backdrop");
    menu->m_backdrop = backdrop;
    // The backdrop is added before the menu, so the menu sits above it and only taps outside the
    // menu reach the backdrop.
    window->addSubview(backdrop);
    Rect wb = window->bounds();
    double height = kArrowHeight + menu->m_itemHeight * menu->m_titles.size();
    // Puts the menu's right edge 20 points right of the point, kept 10 points inside the window.
    // With a width of 150, point.x 300 and a 375-wide window, x = 170.
    double x = std::clamp(point.x - menu->m_width + 20, 10.0, std::max(10.0, wb.width() - menu->m_width - 10));
    menu->setFrame({x, point.y, menu->m_width, height});
    // Aims the arrow at the point but keeps it 8 points clear of the rounded corners, giving 130
    // in the example above.
    menu->m_arrowX = std::clamp(point.x - x, menu->m_cornerRadius + 8, menu->m_width - menu->m_cornerRadius - 8);
    menu->buildItems();
    window->addSubview(menu);
    s_current = menu;
    return menu;
}

void PopupMenu::buildItems()
{
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        Rect r = itemRect(static_cast<int>(i));
        double x = 15;
        // A row gets an icon only when an image by that name loads, and its label then starts
        // after the icon.
        if (i < m_icons.size() && !m_icons[i].empty()) {
            if (auto img = imageNamed(m_icons[i])) {
                auto iv = std::make_shared<ImageView>(img);
                iv->setContentMode(ContentMode::ScaleAspectFit);
                double s = std::min(20.0, r.height() - 8);
                iv->setFrame({x, r.y() + (r.height() - s) / 2, s, s});
                addSubview(iv);
                x += s + 10;
            }
        }
        auto label = std::make_shared<Label>();
        label->setText(m_titles[i]);
        label->setFont(Font::system(m_fontSize));
        label->setTextColor(m_textColor);
        label->setFrame({x, r.y(), std::max(0.0, r.width() - x - 10), r.height()});
        addSubview(label);
    }
}

Rect PopupMenu::itemRect(int index) const { return {0, kArrowHeight + index * m_itemHeight, m_width, m_itemHeight}; }

void PopupMenu::draw(GraphicsContext& gc, const Rect&) const
{
    Rect body{0, kArrowHeight, m_width, bounds().height() - kArrowHeight};
    BezierPath shape = BezierPath::roundedRect(body, m_cornerRadius);
    gc.setFillColor(m_menuBackground);
    gc.fillPath(shape);
    BezierPath arrow;
    arrow.moveTo({m_arrowX - 8, kArrowHeight});
    arrow.addLineTo({m_arrowX, 0});
    arrow.addLineTo({m_arrowX + 8, kArrowHeight});
    arrow.closePath();
    gc.fillPath(arrow);
    // Separators go above every row but the first.
    for (std::size_t i = 1; i < m_titles.size(); ++i) {
        Rect r = itemRect(static_cast<int>(i));
        gc.setFillColor(Color(0.9, 0.9, 0.9, 1));
        gc.fillRect({10, r.y(), m_width - 20, 0.5});
    }
}

void PopupMenu::touchesEnded(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    Point p = touches.front()->location(this);
    for (std::size_t i = 0; i < m_titles.size(); ++i)
        if (itemRect(static_cast<int>(i)).contains(p)) {
            selectItem(static_cast<int>(i));
            return;
        }
}

void PopupMenu::selectItem(int index)
{
    // Keeps the menu alive while dismiss detaches it and the delegate runs.
    auto keep = std::static_pointer_cast<PopupMenu>(weak_from_this().lock());
    if (index < 0 || index >= static_cast<int>(m_titles.size()))
        return;
    if (m_dismissOnSelected)
        dismiss();
    if (auto d = delegate())
        d->popupMenuDidSelect(*this, index);
}

void PopupMenu::dismiss()
{
    auto keep = std::static_pointer_cast<PopupMenu>(weak_from_this().lock());
    if (m_backdrop)
        m_backdrop->removeFromSuperview();
    // Read before detaching, so the dismiss call reaches the delegate only if the menu was
    // actually on screen.
    bool wasShowing = isShowing();
    removeFromSuperview();
    // Clears the current menu only if it is this one.
    if (s_current.lock() == keep)
        s_current.reset();
    if (wasShowing)
        if (auto d = delegate())
            d->popupMenuDidDismiss(*this);
}

} // namespace host::ui
