/*
 * Builds the request layer's services object with a plain default in every slot: the platform HUD,
 * the system alert, the device's proximity switch, or an empty value. Libraries above replace
 * these std::function members later. current() returns the one instance kept by the active
 * AppEnvironment, so every caller shares those slots.
 */
#include "app/request/VeltraRequestServices.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/HUD.h"

VeltraRequestServices::VeltraRequestServices()
{
    showErrorStatus = [](const std::string& text, double seconds) {
        // The display time is set before the overlay appears so that it applies to this message.
        host::ui::HUD::setMaximumDismissTimeInterval(seconds);
        host::ui::HUD::showErrorWithStatus(text);
    };
    showProgress = [] {
        host::ui::HUD::setDefaultMaskType(host::ui::HUDMaskType::Clear);
        host::ui::HUD::show();
    };
    hideProgress = [] { host::ui::HUD::dismiss(); };
    showSystemAlert = [](const std::string& title, const std::string& message, const std::string& button) {
        auto* top = host::ui::Application::shared().currentViewController();
        // With no view controller on screen, the alert is dropped with a warning instead of being
        // presented.
        if (!top) {
            LOG_WARN("no screen to show the alert \"{}\" on", title);
            return;
        }
        auto alert = host::ui::AlertController::create(title, message);
        alert->addAction(host::ui::AlertAction::create(button, host::ui::AlertActionStyle::Default));
        top->presentViewController(alert, true);
    };
    reportParams = [] { return nlohmann::json::object(); };
    regulatoryModelNumber = [] { return std::string(); };
    uploadLog = [](const std::string&, int, LogUploadCompletion completion) {
        LOG_WARN("no log manager is installed; the log is not uploaded");
        // The default still calls the completion, with no URL and a message, so a caller waiting
        // on it is never left hanging.
        if (completion)
            completion(std::nullopt, std::string("no log manager"));
    };
    requestFingerprint = [](const std::string&, const std::string&) { return nlohmann::json::object(); };
    setProximityMonitoringEnabled = [](bool enabled) { host::device::Handset::current().setProximityMonitoringEnabled(enabled); };
}

VeltraRequestServices& VeltraRequestServices::current()
{
    return host::AppEnvironment::current().singleton<VeltraRequestServices>();
}
