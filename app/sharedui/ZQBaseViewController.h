#pragma once
// The base of nearly every screen: it draws its own top bar (a white bar across the top with a back
// button on the left, a title in the middle, a right button and a hairline at the bottom) instead of
// the navigation controller's, answers the bar's heights for content laid out below it, and pops back
// to an earlier screen by class name.
//
// The bar views are made on first read with the screen's measurements of that moment (a subclass
// that answers another status-bar height gets a bar of that geometry) and may be replaced through
// their setters before the view loads.
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/ViewController.h"

#include <memory>
#include <string>

class ZQBaseViewController : public host::ui::ViewController {
public:
    ZQBaseViewController();
    ~ZQBaseViewController() override;

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // The back button: logs "手动退出页面" and pops this screen, animated.
    virtual void backButtonEvent(host::ui::Control& sender);
    // The right button; nothing in the base.
    virtual void rightButtonEvent(host::ui::Control& sender);

    // The status area's height: while the screen hides the status bar, 44 on a Face ID phone and 20
    // otherwise; else the measured status-bar height.
    virtual double getStatusBarHeight();
    // The navigation controller's bar height; 0 outside a navigation controller.
    double getNavBarHeight();
    // Status area plus navigation bar: where content below the bar starts.
    double getNavHeight();
    // The tab bar's height; 0 outside a tab bar controller.
    double getTabBarHeight();

    // Pops to the screen nearest the root that is of the named class (or a subclass); nothing happens
    // for an unknown class name or when no such screen is in the stack.
    void popTo(const std::string& className);

    const std::shared_ptr<host::ui::View>& navView();
    void setNavView(std::shared_ptr<host::ui::View> view) { m_navView = std::move(view); }
    const std::shared_ptr<host::ui::Button>& leftBtn();
    void setLeftBtn(std::shared_ptr<host::ui::Button> button) { m_leftBtn = std::move(button); }
    const std::shared_ptr<host::ui::Button>& rightBtn();
    void setRightBtn(std::shared_ptr<host::ui::Button> button) { m_rightBtn = std::move(button); }
    const std::shared_ptr<host::ui::Label>& navTitleLabel();
    void setNavTitleLabel(std::shared_ptr<host::ui::Label> label) { m_navTitleLabel = std::move(label); }
    const std::shared_ptr<host::ui::View>& navSeptaorLine();
    void setNavSeptaorLine(std::shared_ptr<host::ui::View> view) { m_navSeptaorLine = std::move(view); }

    // The title font's base size: 18 on a phone (or when the idiom is unknown), 16 on other devices.
    static double titleFontBaseSize();

private:
    std::shared_ptr<host::ui::View> m_navView;
    std::shared_ptr<host::ui::Button> m_leftBtn;
    std::shared_ptr<host::ui::Button> m_rightBtn;
    std::shared_ptr<host::ui::Label> m_navTitleLabel;
    std::shared_ptr<host::ui::View> m_navSeptaorLine;
};
