#include "host/ui/NavigationBar.h"

#include <algorithm>

namespace host::ui {

NavigationBar::NavigationBar() : View(Rect{0, 0, 375, kHeight})
{
    setBackgroundColor(Color(0.97, 0.97, 0.97, 1));
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(m_titleFont);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    addSubview(m_titleLabel);
    m_backButton = std::make_shared<Button>(ButtonType::System);
    m_backButton->setTitle("‹ 返回");
    m_backButton->titleLabel()->setFont(Font::system(17));
    m_backButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_backButton->setHidden(true);
    m_backButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) {
        if (onBack)
            onBack();
    });
    addSubview(m_backButton);
    m_hairline = std::make_shared<View>();
    m_hairline->setBackgroundColor(Color(0, 0, 0, 0.3));
    addSubview(m_hairline);
}

void NavigationBar::setBarTintColor(std::optional<Color> color)
{
    m_barTint = color;
    setBackgroundColor(color ? *color : Color(0.97, 0.97, 0.97, 1));
}

void NavigationBar::setTitleFont(const Font& font)
{
    m_titleFont = font;
    m_titleLabel->setFont(font);
}

void NavigationBar::setTitleColor(const Color& color)
{
    m_titleColor = color;
    m_titleLabel->setTextColor(color);
}

std::shared_ptr<View> NavigationBar::viewFor(const std::shared_ptr<BarButtonItem>& item)
{
    if (!item)
        return nullptr;
    if (item->customView())
        return item->customView();
    auto button = std::make_shared<Button>(ButtonType::System);
    if (item->image())
        button->setImage(item->image());
    else
        button->setTitle(item->title());
    button->titleLabel()->setFont(Font::system(17));
    if (item->tintColor())
        button->setTintColor(item->tintColor());
    button->setEnabled(item->isEnabled());
    std::weak_ptr<BarButtonItem> weak = item;
    button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto i = weak.lock())
            i->trigger();
    });
    return button;
}

void NavigationBar::showItem(const NavigationItem& item, bool canGoBack, std::string backTitle)
{
    if (m_leftView && m_leftView->superview() == this)
        m_leftView->removeFromSuperview();
    if (m_rightView && m_rightView->superview() == this)
        m_rightView->removeFromSuperview();
    if (m_titleView && m_titleView->superview() == this)
        m_titleView->removeFromSuperview();
    m_leftView = viewFor(item.leftBarButtonItem);
    m_rightView = viewFor(item.rightBarButtonItem);
    m_titleView = item.titleView;
    if (m_leftView)
        addSubview(m_leftView);
    if (m_rightView)
        addSubview(m_rightView);
    if (m_titleView)
        addSubview(m_titleView);
    m_titleLabel->setText(item.title);
    m_titleLabel->setHidden(m_titleView != nullptr);
    bool showBack = canGoBack && !item.hidesBackButton && !m_leftView;
    m_backButton->setHidden(!showBack);
    m_backButton->setTitle("‹ " + (backTitle.empty() ? std::string("返回") : backTitle));
    setNeedsLayout();
}

void NavigationBar::layoutSubviews()
{
    View::layoutSubviews();
    Rect b = bounds();
    auto place = [&](View* v, bool left) {
        if (!v)
            return 0.0;
        Size s = v->frame().size;
        if (s.width <= 0 || s.height <= 0) {
            s = v->intrinsicContentSize();
            if (s.width < 0)
                s.width = 44;
            if (s.height < 0)
                s.height = 44;
        }
        s.height = std::min(s.height, b.height());
        double x = left ? 8 : b.width() - 8 - s.width;
        v->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        return s.width + 8;
    };
    double leftUsed = 0;
    if (m_leftView)
        leftUsed = place(m_leftView.get(), true);
    else if (!m_backButton->isHidden()) {
        Size s = m_backButton->intrinsicContentSize();
        m_backButton->setFrame({8, 0, std::min(s.width, b.width() / 3), b.height()});
        leftUsed = m_backButton->frame().maxX();
    }
    double rightUsed = place(m_rightView.get(), false);
    double side = std::max(leftUsed, rightUsed) + 8;
    Rect titleRect{side, 0, std::max(0.0, b.width() - 2 * side), b.height()};
    if (m_titleView) {
        Size s = m_titleView->frame().size;
        m_titleView->setCenter({b.midX(), b.midY()});
        if (s.width <= 0)
            m_titleView->setFrame(titleRect);
    } else {
        m_titleLabel->setFrame(titleRect);
    }
    m_hairline->setFrame({0, b.height(), b.width(), 0.5});
}

} // namespace host::ui
