/*
 * Builds the parts the two start-up failure screens share. styleLabel and layOut place a Page the
 * caller has made (picture, label, optional button) between two empty spacer views in the screen's
 * root view, then restyle the bar that the base screen already owns. showMoreMenu only reports the
 * chosen row to its delegate. The QR screen's delegate hands that index to openMenuEntry, which
 * creates the target screen by class name and pushes it.
 */
#include "app/shell/StartupFailureScreen.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/PopupMenuCategory.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "app/shell/ShellNotifications.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/NavigationController.h"

using namespace host::ui;

namespace startup_failure {

void styleLabel(Label& label)
{
    // Zero lines lets the label wrap to as many lines as its text needs. No height constraint is
    // set, so it grows with the text.
    label.setNumberOfLines(0);
    label.setTextAlignment(TextAlignment::Center);
    label.setFont(Font::system(18));
}

void layOut(ZQBaseViewController& screen, const Page& page)
{
    // Views go in top to bottom. The top and bottom spacers have no content and exist only to
    // share out the free vertical space.
    auto& root = *screen.view();
    root.setBackgroundColor(Color::white());
    auto top = View::create();
    auto bottom = View::create();
    root.addSubview(top);
    page.image->setContentMode(ContentMode::Center);
    root.addSubview(page.image);
    root.addSubview(page.label);
    if (page.button)
        root.addSubview(page.button);
    root.addSubview(bottom);

    makeConstraints(*top, [&](ConstraintMaker& make) { make.left().right().top().equalTo(&root); });
    makeConstraints(*page.image, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&root);
        make.top().equalTo(top->bottomAnchor());
    });
    makeConstraints(*page.label, [&](ConstraintMaker& make) {
        make.left().equalTo(&root).offset(page.labelInset);
        make.right().equalTo(&root).offset(-page.labelInset);
        make.top().equalTo(page.image->bottomAnchor()).offset(20);
    });
    // last tracks the lowest page view, so the bottom spacer hangs from the button when there is
    // one and from the label otherwise.
    View* last = page.label.get();
    if (page.button) {
        makeConstraints(*page.button, [&](ConstraintMaker& make) {
            make.centerX().equalTo(&root);
            // Two thirds of the root's width, centred: on a 375-point-wide view that is about 250
            // points.
            make.width().equalTo(&root).multipliedBy(0.667);
            make.height().equalTo(50);
            make.top().equalTo(page.label->bottomAnchor()).offset(20);
        });
        last = page.button.get();
    }
    // Because bottom is made twice as tall as top, the free space splits 1 to 2. For example, 300
    // spare points give top 100 and bottom 200.
    makeConstraints(*bottom, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&root);
        make.top().equalTo(last->bottomAnchor());
        make.bottom().equalTo(&root);
        make.height().equalTo(top.get()).multipliedBy(2);
    });

    // Views added later cover the bar, so it is brought back to the front to keep its more button
    // tappable over the picture.
    root.bringSubviewToFront(screen.navView().get());
    screen.leftBtn()->setHidden(true);
    screen.navTitleLabel()->setHidden(true);
    screen.rightBtn()->setContentHorizontalAlignment(ContentHorizontalAlignment::Right);
    screen.rightBtn()->setImage(ColorfulImage::kvbBundleImageNamed("more"), ControlStates::Normal);
}

void showMoreMenu(ZQBaseViewController& screen, std::weak_ptr<PopupMenuDelegate> delegate)
{
    // Titles and icons are matched by index, and the menu width is measured from the localised
    // titles.
    std::vector<std::string> titles{localizedText("设备信息"), localizedText("设置"), localizedText("屏幕显示")};
    std::vector<std::string> icons{"deviceinfo_menu", "setting_menu", "display_menu"};
    double width = PopupMenuCategory::getMenuWidth(titles);
    // The anchor point takes its x from the more button's right edge and its y from the bar's
    // height, which is just under a bar that starts at the top.
    Point at{ViewCategory::right(*screen.rightBtn()), ViewCategory::height(*screen.navView())};
    PopupMenu::showAtPoint(at, titles, icons, width, [&](PopupMenu& menu) {
        menu.setMenuBackgroundColor(Color::white());
        menu.setTextColor(ColorCategory::zq_colorWithHexString("#454545"));
        menu.setDelegate(delegate);
    });
}

void openMenuEntry(ViewController& screen, int index)
{
    // Indexes below 0 or above 2 would also land on the display check, so callers filter them
    // first.
    std::string_view className = index == 0   ? kDeviceInfoControllerClassName
                                 : index == 1 ? kSettingsControllerClassName
                                              : kCheckDisplayControllerClassName;
    auto next = host::ClassRegistry::shared().create<ViewController>(std::string(className));
    // Creation gives null when no class of that name is registered. The menu entry then only logs
    // a warning.
    if (!next) {
        LOG_WARN("{} is not available in this build; the menu entry stays on this screen", className);
        return;
    }
    // A screen outside a navigation stack pushes nothing, and the new screen is dropped.
    if (auto* nav = screen.navigationController())
        nav->pushViewController(std::move(next), true);
}

} // namespace startup_failure
