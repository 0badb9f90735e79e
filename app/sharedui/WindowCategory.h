#pragma once
// The top-most screen: where alerts are presented from and what the application delegate inspects.
namespace host::ui {
class ViewController;
}

class WindowCategory {
public:
    WindowCategory() = delete;

    // The top-most screen from the root screen of the application's first window (whichever window
    // is asked); null without windows.
    static host::ui::ViewController* currentViewController();
    // Follows what a screen presents, one level per step, then the selected screen of a tab bar or the
    // visible screen of a navigation stack, until a plain screen remains.
    static host::ui::ViewController* getCurrentVCFrom(host::ui::ViewController* controller);
};
