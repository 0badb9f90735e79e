#pragma once
// Confirmations through the platform's alert controller, presented from a screen.
#include "host/ui/ViewController.h"

#include <functional>
#include <optional>
#include <string>

class AlertViewTool {
public:
    using Action = std::function<void()>;

    // Two actions in this order: the cancel title (cancel style; runs cancel when given) and the other
    // title (runs confirm). Texts are shown as passed.
    static void showAlertView(host::ui::ViewController& presenting, const std::string& title,
                              const std::string& message, const std::string& cancelButtonTitle,
                              const std::string& otherButtonTitle, Action confirm, Action cancle = {});
    // One action "知道了" that only closes the alert.
    static void showSimpleAlertOnViewController(host::ui::ViewController& presenting, const std::string& title,
                                                const std::string& message);
    // A number-pad text field with the placeholder; the cancel action (titled by cancelTitle, or
    // "取消" when that is empty) runs cancle when given, the confirm action (confirmTitle, or "确认")
    // hands the field's text to confirm.
    static void showTextInputAlertFrom(host::ui::ViewController& presenting, const std::string& title,
                                       const std::string& message, const std::string& placeholder,
                                       const std::string& cancelTitle, std::optional<std::string> confirmTitle,
                                       std::function<void(const std::string&)> confirm, Action cancle = {});

    // As the delegate of a legacy alert view: index 0 runs cancleAction, any other confirmAction.
    void alertViewClickedButtonAtIndex(long index);
    Action confirmAction;
    Action cancleAction;
};
