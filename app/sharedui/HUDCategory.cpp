/*
 * Shows a success or error status on the shared overlay. Each call first sets the overlay's image,
 * its dark style and its maximum display time, and only then shows the status, so this showing
 * uses those settings.
 */
#include "app/sharedui/HUDCategory.h"

#include "app/sharedui/ColorfulImage.h"
#include "host/ui/HUD.h"

using host::ui::HUD;

void HUDCategory::showSuccessWithStatus(const std::string& status, double duration)
{
    HUD::setSuccessImage(ColorfulImage::kvbBundleImageNamed("success"));
    HUD::setDefaultStyle(host::ui::HUDStyle::Dark);
    // The caller's duration goes straight through as the overlay's upper bound on display time.
    HUD::setMaximumDismissTimeInterval(duration);
    HUD::showSuccessWithStatus(status);
}

void HUDCategory::showErrorWithStatus(const std::string& status, double duration)
{
    HUD::setErrorImage(ColorfulImage::kvbBundleImageNamed("error"));
    HUD::setDefaultStyle(host::ui::HUDStyle::Dark);
    HUD::setMaximumDismissTimeInterval(duration);
    HUD::showErrorWithStatus(status);
}
