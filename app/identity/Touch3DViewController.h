#pragma once
// The page the report screen's force-press preview rises into: a plain page whose content the report
// screen puts on it. Any touch on it goes back (its navigation stack pops, animated).
#include "host/ui/ViewController.h"

class Touch3DViewController : public host::ui::ViewController {
public:
    Touch3DViewController();

    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void dismissSelf();
};
