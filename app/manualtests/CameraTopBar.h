#pragma once
// The top bar of the camera screens, which derive from AppBaseViewController directly and so draw
// their own: a white bar under the status area with the back button on the left ("navBackButton"),
// the title in the middle and a hairline at the bottom.
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"
#include "host/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class CameraTopBar {
public:
    // Measured for the screen's navigation controller (status area plus navigation bar).
    explicit CameraTopBar(host::ui::ViewController& owner, std::function<void()> back);

    static double heightFor(host::ui::ViewController& owner);
    double height() const { return m_height; }
    const std::shared_ptr<host::ui::View>& navView() const { return m_navView; }
    const std::shared_ptr<host::ui::Button>& leftBtn() const { return m_leftBtn; }
    const std::shared_ptr<host::ui::Label>& navTitleLabel() const { return m_title; }
    void setTitle(const std::string& title);

private:
    double m_height = 0;
    std::shared_ptr<host::ui::View> m_navView;
    std::shared_ptr<host::ui::Button> m_leftBtn;
    std::shared_ptr<host::ui::Label> m_title;
};
