#pragma once
// A clear button with a 1-point border and a multi-line title in one colour; border and title fade to
// 30 % while a finger is on it. The title is shown by a label of its own, inset in the button.
#include "host/ui/Button.h"
#include "host/ui/Label.h"

#include <memory>
#include <string>

class ZQAssistButton : public host::ui::Button {
public:
    explicit ZQAssistButton(std::string title, std::string colorHex = "454545");

    static std::shared_ptr<ZQAssistButton> initWithTitle(std::string title, std::string colorHex);
    static std::shared_ptr<ZQAssistButton> initWithTitle(std::string title);

    // Replaces the shown title, in capitals in an English interface.
    void setAssTitle(const std::string& title);

    void pressTouchDown();
    void pressTouchUpInside();
    void pressUIControlEventTouchDragExit();
    void pressTouchCancel() {}

    const std::string& title() const { return m_title; }
    const std::string& colorHex() const { return m_colorHex; }
    const std::shared_ptr<host::ui::Label>& label() const { return m_label; }

private:
    void baseUI();
    void paint(double alpha);

    std::string m_title;
    std::string m_colorHex;
    std::shared_ptr<host::ui::Label> m_label;
};
