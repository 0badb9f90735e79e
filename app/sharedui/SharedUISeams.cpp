/*
 * Supplies the request layer's overlays. Errors and progress go to the HUD, alerts are presented
 * from the current screen, and message cards are added to the key window. installSharedUISeams
 * makes one instance and hands it to AppSeam<VeltraRequestOverlays>.
 */
#include "app/sharedui/SharedUISeams.h"

#include "app/core/AppSeam.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ZQAlertView.h"
#include "host/foundation/Log.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/HUD.h"

namespace {

class SharedUIRequestOverlays : public VeltraRequestOverlays {
public:
    void showError(const std::string& text, double seconds) override { HUDCategory::showErrorWithStatus(text, seconds); }

    void showProgress() override
    {
        // The mask type is set on every call, so the progress HUD uses the Clear mask whatever
        // default other code has left.
        host::ui::HUD::setDefaultMaskType(host::ui::HUDMaskType::Clear);
        host::ui::HUD::show();
    }

    void hideProgress() override { host::ui::HUD::dismiss(); }

    void showAlert(const std::string& title, const std::string& message, const std::string& button) override
    {
        auto* top = host::ui::Application::shared().currentViewController();
        // Without a current screen the alert is logged and dropped, not queued.
        if (!top) {
            LOG_WARN("no screen to show the alert \"{}\" on", title);
            return;
        }
        auto alert = host::ui::AlertController::create(title, message);
        alert->addAction(host::ui::AlertAction::create(button, host::ui::AlertActionStyle::Default));
        top->presentViewController(alert, true);
    }

    void showMessageCard(const std::string& text) override
    {
        auto window = host::ui::Application::shared().keyWindow();
        if (!window) {
            LOG_WARN("no window to show the message \"{}\" on", text);
            return;
        }
        auto card = ZQAlertView::initWithMsg(text);
        // The card is sized to the window so its dimmed backdrop covers it, and its button removes
        // it.
        card->setFrame(window->bounds());
        window->addSubview(card);
    }
};

} // namespace

void installSharedUISeams() { AppSeam<VeltraRequestOverlays>::install(std::make_shared<SharedUIRequestOverlays>()); }
