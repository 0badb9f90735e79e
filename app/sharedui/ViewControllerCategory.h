#pragma once
// Operations on screens that several screens share.
namespace host::ui {
class ViewController;
}

class ViewControllerCategory {
public:
    ViewControllerCategory() = delete;

    // Switches the swipe-back gesture of the screen's navigation stack on or off; nothing outside a
    // stack. The screens that only their flow may leave switch it off while they are shown.
    static void setSwipeBackEnabled(host::ui::ViewController& screen, bool enabled);
};
