#pragma once
// The blank page on which the station calibrates its touch robot: every touch that begins here is
// reported in whole points of the page; a two-finger tap closes it.
#include "host/ui/ViewController.h"

#include <functional>

class AdjustCoordinateViewController : public host::ui::ViewController {
public:
    AdjustCoordinateViewController();

    // Called once the page's view has loaded.
    std::function<void()> readyBlock;
    // Called with x and y (truncated toward zero) for every touch that begins.
    std::function<void(int x, int y)> coordinateBlock;

    void viewDidLoad() override;
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    bool prefersStatusBarHidden() const override { return true; }

    void backButtonEvent();
};
