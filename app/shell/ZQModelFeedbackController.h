#pragma once
// The page behind the model picker's feedback link: the failure text and a request to take a
// screenshot and contact customer service.
#include "app/sharedui/ZQBaseViewController.h"

#include <memory>
#include <string>

class ZQModelFeedbackController : public ZQBaseViewController {
public:
    ZQModelFeedbackController();

    void setErrorMessage(std::string message) { m_errorMessage = std::move(message); }
    const std::string& errorMessage() const { return m_errorMessage; }

    void viewDidLoad() override;

    const std::shared_ptr<host::ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<host::ui::Label>& messageLabel() const { return m_messageLabel; }
    const std::shared_ptr<host::ui::Label>& hintLabel() const { return m_hintLabel; }

private:
    void ui();

    std::string m_errorMessage;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::Label> m_messageLabel;
    std::shared_ptr<host::ui::Label> m_hintLabel;
};
