#pragma once
// Sends the operator to the system settings, as the system version allows: from version 10 the
// settings pages open through the call that takes options; before it, the older "prefs:" pages open
// through the plain call, and only when the application can open them.
#include <string>
#include <string_view>

class SystemSettings {
public:
    SystemSettings() = delete;

    // The major number of the phone's system version (0 when it does not read as a number).
    static int systemMajorVersion();
    // The application's own settings page (the platform's settings address), when it can be opened.
    static void openApplicationSettings();
    // A page of the settings by its root name ("Bluetooth"): "App-Prefs:root=<page>" from version 10,
    // "prefs:root=<page>" before.
    static void openSettingsPage(std::string_view page);
};
