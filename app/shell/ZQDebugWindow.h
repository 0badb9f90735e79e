#pragma once
// The floating debug badge: a small window above the alerts that names the channel and the server
// environment the application works against. A finger drags it anywhere; it is semi-transparent
// while left alone.
#include "host/ui/Window.h"

#include <memory>

namespace host::ui {
class Label;
}

class ZQDebugWindow : public host::ui::Window {
public:
    static constexpr double kIdleAlpha = 0.5;

    ZQDebugWindow();

    // Creates the label and fills it (updateUI).
    void ui();
    // Colour and text from the current configuration: the channel on the first line, the
    // environment's name on the second.
    void updateUI();

    const std::shared_ptr<host::ui::Label>& label() const { return m_label; }
    host::ui::Point beganPoint() const { return m_beganPoint; }

    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesMoved(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesEnded(const host::ui::TouchSet& touches, const host::ui::Event& event) override;

private:
    host::ui::Point m_beganPoint;
    std::shared_ptr<host::ui::Label> m_label;
};
