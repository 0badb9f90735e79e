#pragma once
// The screen on which the operator types or pastes the phone's IMEI (phone) or serial number (other
// devices) when the system does not know it. A phone's IMEI is accepted only when the server says it
// is valid; a serial number as typed. The accepted value (spaces removed) is stored as the encrypted
// "IMEI", "manualGetImei" is set, the screen pops, and submitClick gets the value.
#include "app/sharedui/ZQBaseViewController.h"
#include "host/ui/TextField.h"

#include <functional>
#include <memory>
#include <string>

class ZQButton;

class ZQIMEIViewController : public ZQBaseViewController {
public:
    using SubmitClick = std::function<void(const std::string& value)>;

    ZQIMEIViewController();
    ~ZQIMEIViewController() override;

    void setSubmitClick(SubmitClick block) { m_submitClick = std::move(block); }
    const SubmitClick& submitClick() const { return m_submitClick; }

    void viewDidLoad() override;
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;

    void submitIMEI(host::ui::Control& sender);
    void pasteImei();
    // Alpha 0.2 and disabled below 10 characters, else alpha 1 and enabled.
    void updateSubmitState();
    // The format rule an entry must meet before it is stored or sent: at least 10 characters once
    // the spaces are removed.
    static bool acceptsEntry(const std::string& valueWithoutSpaces);
    static std::string removingSpaces(const std::string& text);

    const std::shared_ptr<host::ui::TextField>& textField() const { return m_textField; }
    const std::shared_ptr<ZQButton>& submitButton() const { return m_submitButton; }
    // Serial mode on every idiom but the phone.
    bool isSerialMode() const { return m_serialMode; }

private:
    void baseUI();
    void accept(const std::string& value);

    SubmitClick m_submitClick;
    bool m_serialMode = false;
    bool m_checking = false;
    std::shared_ptr<host::ui::TextField> m_textField;
    std::shared_ptr<ZQButton> m_submitButton;
};
