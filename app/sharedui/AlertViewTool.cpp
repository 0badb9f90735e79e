/*
 * Builds platform alerts with one or two actions, plus a number-pad field for the text-input
 * variant, and presents them animated from the given screen. Each handler is wrapped in a lambda
 * that checks for an empty std::function before calling it, so an omitted callback just closes the
 * alert. The instance method serves the older delegate route instead: it picks one of its two
 * stored actions by button index.
 */
#include "app/sharedui/AlertViewTool.h"

#include "app/sharedui/ZQBundle.h"
#include "host/ui/AlertController.h"

using namespace host::ui;

void AlertViewTool::showAlertView(ViewController& presenting, const std::string& title, const std::string& message,
                                  const std::string& cancelButtonTitle, const std::string& otherButtonTitle,
                                  Action confirm, Action cancle)
{
    auto alert = AlertController::create(title, message, AlertControllerStyle::Alert);
    // Added first, so it takes the cancel slot. The lambda owns its own copy of the callback, so
    // the caller's object need not outlive the alert.
    alert->addAction(AlertAction::create(cancelButtonTitle, AlertActionStyle::Cancel, [cancle](AlertAction&) {
        if (cancle)
            cancle();
    }));
    alert->addAction(AlertAction::create(otherButtonTitle, AlertActionStyle::Default, [confirm](AlertAction&) {
        if (confirm)
            confirm();
    }));
    presenting.presentViewController(alert, true);
}

void AlertViewTool::showSimpleAlertOnViewController(ViewController& presenting, const std::string& title,
                                                    const std::string& message)
{
    auto alert = AlertController::create(title, message, AlertControllerStyle::Alert);
    alert->addAction(AlertAction::create(ZQLocalized("知道了"), AlertActionStyle::Default));
    presenting.presentViewController(alert, true);
}

void AlertViewTool::showTextInputAlertFrom(ViewController& presenting, const std::string& title,
                                           const std::string& message, const std::string& placeholder,
                                           const std::string& cancelTitle, std::optional<std::string> confirmTitle,
                                           std::function<void(const std::string&)> confirm, Action cancle)
{
    auto alert = AlertController::create(title, message, AlertControllerStyle::Alert);
    alert->addTextField([placeholder](TextField& field) {
        field.setKeyboardType(KeyboardType::NumberPad);
        field.setPlaceholder(placeholder);
    });
    // The confirm handler is stored inside the alert, so it holds only a weak reference for
    // reading the field. A strong capture would make the alert keep itself alive.
    std::weak_ptr<AlertController> weakAlert = alert;
    alert->addAction(AlertAction::create(cancelTitle.empty() ? ZQLocalized("取消") : cancelTitle,
                                         AlertActionStyle::Cancel, [cancle](AlertAction&) {
                                             if (cancle)
                                                 cancle();
                                         }));
    std::string confirmText = confirmTitle && !confirmTitle->empty() ? *confirmTitle : ZQLocalized("确认");
    alert->addAction(AlertAction::create(confirmText, AlertActionStyle::Default, [confirm, weakAlert](AlertAction&) {
        std::string text;
        // If the alert is already gone or has no fields, confirm still runs, with an empty string.
        if (auto a = weakAlert.lock(); a && !a->textFields().empty())
            text = a->textFields().front()->text();
        if (confirm)
            confirm(text);
    }));
    presenting.presentViewController(alert, true);
}

void AlertViewTool::alertViewClickedButtonAtIndex(long index)
{
    // Any index other than 0, negatives included, counts as confirm.
    if (index == 0) {
        if (cancleAction)
            cancleAction();
    } else if (confirmAction) {
        confirmAction();
    }
}
