#pragma once
// Starting the application's flow over: the home screen's reload after an upgrade, the model re-query
// of settings and of the device-information screen, a confirmed switch in engineering mode and a
// language change all throw the inspection away and make a new start screen the only screen of the
// navigation stack. They share the common steps here and add their own around them.
namespace host::ui {
class NavigationController;
}

class ZQRestartFlow {
public:
    ZQRestartFlow() = delete;

    // The settings every restart writes: the stored results and the inspection's settings cleared,
    // the plain flag "is_init_data_loaded" NO (so the start screen runs the start-up chain again) and
    // the encrypted "IMEI" empty.
    static void clearInspection();

    // A new start screen (made by name: it lives in the shell, above the libraries that restart) as
    // the only screen of nav. False, and nothing changed, without a navigation controller or when
    // this build has no start screen.
    static bool showStartScreen(host::ui::NavigationController* nav, bool animated = true);
};
