#pragma once
// The blue variant of the base screen (the pre-check questionnaire's): a blue bar with a white title,
// no back button, and a "more" button that opens a menu leading to the device information and the
// settings screens. Those screens are made by class name, so this library needs no link to them.
#include "app/sharedui/ZQBaseViewController.h"
#include "host/ui/PopupMenu.h"

#include <string_view>

inline constexpr std::string_view kDeviceInfoScreenClass = "ZQDeviceInfoViewController";
inline constexpr std::string_view kSettingsScreenClass = "ZQSettingsViewController";

class ZQBaseUIViewController : public ZQBaseViewController, public host::ui::PopupMenuDelegate {
public:
    void viewDidLoad() override;
    // Always the measured status-bar height.
    double getStatusBarHeight() override;
    // Every tap on the right button opens the menu.
    void bind();
    // Shows the two-entry menu under the right end of the bar.
    void showMoreMenu();
    // 0: the device information screen, 1: the settings screen; others do nothing.
    void popupMenuDidSelect(host::ui::PopupMenu& menu, int index) override;
};
