/*
 * Paints the base screen's own bar blue with a white title, hides the platform bar and the left
 * button, and wires the right button to a popup menu. Choosing an entry maps its index to a
 * registered class name, creates that screen through the class registry and pushes it onto the
 * navigation stack.
 */
#include "app/sharedui/ZQBaseUIViewController.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/PopupMenuCategory.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"

using namespace host::ui;

void ZQBaseUIViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
    navView()->setBackgroundColor(ColorCategory::zq_colorWithHexString("0x535bf5"));
    navSeptaorLine()->setHidden(true);
    navTitleLabel()->setTextColor(Color::white());
    leftBtn()->setHidden(true);
    rightBtn()->setImage(imageNamed("nav_more"), ControlStates::Normal);
    rightBtn()->setImageEdgeInsets({0, 40, 0, 0});
    bind();
}

double ZQBaseUIViewController::getStatusBarHeight() { return Application::shared().statusBarFrame().height(); }

void ZQBaseUIViewController::bind()
{
    // Held weakly so the button's handler does not keep the screen alive. weak_from_this is empty
    // unless a shared_ptr owns the screen, and in that case taps do nothing.
    std::weak_ptr<ZQBaseUIViewController> weak =
        std::dynamic_pointer_cast<ZQBaseUIViewController>(weak_from_this().lock());
    rightBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->showMoreMenu();
    });
}

void ZQBaseUIViewController::showMoreMenu()
{
    std::vector<std::string> titles{ZQLocalized("设备信息"), ZQLocalized("设置")};
    // Icons pair with titles by index.
    std::vector<std::string> icons{"deviceinfo_menu", "setting_menu"};
    double width = PopupMenuCategory::getMenuWidth(titles);
    // Anchored at the right button's right edge, at the bar's height.
    Point at{ViewCategory::right(*rightBtn()), ViewCategory::height(*navView())};
    std::weak_ptr<PopupMenuDelegate> delegate =
        std::dynamic_pointer_cast<ZQBaseUIViewController>(weak_from_this().lock());
    PopupMenu::showAtPoint(at, titles, icons, width, [&](PopupMenu& menu) {
        menu.setMenuBackgroundColor(Color::white());
        menu.setTextColor(ColorCategory::zq_colorWithHexString("#454545"));
        menu.setDelegate(delegate);
    });
}

void ZQBaseUIViewController::popupMenuDidSelect(PopupMenu&, int index)
{
    std::string_view className;
    if (index == 0)
        className = kDeviceInfoScreenClass;
    else if (index == 1)
        className = kSettingsScreenClass;
    else
        return;
    auto screen = host::ClassRegistry::shared().create<ViewController>(std::string(className));
    // A class that is not registered in this build yields null, and the tap is logged and ignored.
    if (!screen) {
        LOG_WARN("{} is not available in this build; the menu entry stays on this screen", className);
        return;
    }
    // The screen is pushed only when this screen is inside a navigation stack.
    if (auto* nav = navigationController())
        nav->pushViewController(std::move(screen), true);
}
