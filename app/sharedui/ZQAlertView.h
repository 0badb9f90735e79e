#pragma once
// A one-button notice ("知道了") over a dimmed screen; the caller adds it to the key window and the
// button removes it.
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <memory>
#include <string>

class ZQAlertView : public host::ui::View {
public:
    explicit ZQAlertView(std::string message);
    static std::shared_ptr<ZQAlertView> initWithMsg(std::string message);

    void setup();
    void tapConfirm();

    const std::string& alertMsg() const { return m_alertMsg; }
    const std::shared_ptr<host::ui::View>& card() const { return m_card; }
    const std::shared_ptr<host::ui::Label>& messageLabel() const { return m_messageLabel; }
    const std::shared_ptr<host::ui::Button>& confirmButton() const { return m_button; }

private:
    std::string m_alertMsg;
    std::shared_ptr<host::ui::View> m_card;
    std::shared_ptr<host::ui::Label> m_messageLabel;
    std::shared_ptr<host::ui::View> m_line;
    std::shared_ptr<host::ui::Button> m_button;
};
