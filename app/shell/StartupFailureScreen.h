#pragma once
// What the two start-up failure screens share: their page (picture, text, optional button, placed a
// third of the way down the free space) and their more-menu (device information, settings, display
// check), whose screens are made by class name.
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/ViewController.h"

#include <memory>
#include <string>

class ZQBaseViewController;

namespace startup_failure {

struct Page {
    std::shared_ptr<host::ui::ImageView> image;
    std::shared_ptr<host::ui::Label> label;
    std::shared_ptr<host::ui::Button> button; // may be null
    double labelInset = 0;
};

// Lays the page out in the screen's view and styles its bar (right button "more", bar in front).
void layOut(ZQBaseViewController& screen, const Page& page);
// The label's look: unlimited lines, centred, line height x1.2, system font 18.
void styleLabel(host::ui::Label& label);
// The more-menu under the right end of the bar; delegate gets the choice.
void showMoreMenu(ZQBaseViewController& screen, std::weak_ptr<host::ui::PopupMenuDelegate> delegate);
// 0 device information, 1 settings, anything else the display check: pushed, animated.
void openMenuEntry(host::ui::ViewController& screen, int index);

} // namespace startup_failure
