#pragma once
// The platform's alert: a title, a message, optional text fields and actions, shown as a centred card
// (alert) or a sheet from the bottom (action sheet) over a dimmed screen. Present it from a screen; a
// tap on an action closes the alert, then runs the action's handler.
#include "host/ui/Button.h"
#include "host/ui/TextField.h"
#include "host/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };
enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;

    static std::shared_ptr<AlertAction> create(std::string title, AlertActionStyle style, Handler handler = {});

    const std::string& title() const { return m_title; }
    AlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    const Handler& handler() const { return m_handler; }

private:
    friend class AlertController;
    std::string m_title;
    AlertActionStyle m_style = AlertActionStyle::Default;
    bool m_enabled = true;
    Handler m_handler;
    std::weak_ptr<Button> m_button;
};

class AlertController : public ViewController {
public:
    AlertController(std::string title, std::string message, AlertControllerStyle style);
    static std::shared_ptr<AlertController> create(std::string title, std::string message,
                                                   AlertControllerStyle style = AlertControllerStyle::Alert);

    const std::string& alertTitle() const { return m_alertTitle; }
    void setAlertTitle(std::string title) { m_alertTitle = std::move(title); }
    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }
    AlertControllerStyle preferredStyle() const { return m_style; }

    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    void setPreferredAction(std::shared_ptr<AlertAction> action) { m_preferred = std::move(action); }
    const std::shared_ptr<AlertAction>& preferredAction() const { return m_preferred; }
    // Alerts only: a text field, configured by the handler before the alert shows.
    void addTextField(std::function<void(TextField&)> configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return m_textFields; }

    // What a tap on the action's button does; false when there is no such enabled action.
    bool tapAction(const std::string& title);
    bool tapAction(std::size_t index);
    // The button that shows an action (null before the alert's view is made).
    std::shared_ptr<Button> buttonFor(const AlertAction& action) const { return action.m_button.lock(); }

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    void build();
    void perform(const std::shared_ptr<AlertAction>& action);

    std::string m_alertTitle;
    std::string m_message;
    AlertControllerStyle m_style;
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::shared_ptr<AlertAction> m_preferred;
    std::vector<std::shared_ptr<TextField>> m_textFields;
    std::shared_ptr<View> m_card;
    std::shared_ptr<View> m_cancelCard;
    double m_cardHeight = 0;
    double m_cancelHeight = 0;
    bool m_acted = false;
};

using AlertControllerPtr = std::shared_ptr<AlertController>;

} // namespace host::ui
