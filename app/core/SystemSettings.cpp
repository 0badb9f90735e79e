#include "app/core/SystemSettings.h"

#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"

#include <charconv>

int SystemSettings::systemMajorVersion()
{
    const std::string version = Util::getOsVersion();
    int major = 0;
    std::from_chars(version.data(), version.data() + version.size(), major);
    return major;
}

void SystemSettings::openApplicationSettings()
{
    auto& phone = host::device::Handset::current();
    const std::string url(host::device::kOpenSettingsURLString);
    if (!phone.canOpenURL(url))
        return;
    // Both forms of the open call land in the same place on the handset; the version only picks which.
    phone.openURL(url);
}

void SystemSettings::openSettingsPage(std::string_view page)
{
    auto& phone = host::device::Handset::current();
    if (systemMajorVersion() >= 10) {
        phone.openURL("App-Prefs:root=" + std::string(page));
        return;
    }
    const std::string url = "prefs:root=" + std::string(page);
    if (phone.canOpenURL(url))
        phone.openURL(url);
}
