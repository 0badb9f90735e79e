#pragma once
// The overlays the request layer shows: the shared UI's error overlay (app/sharedui, above this
// library), the progress overlay of the start-up chain and the one-button system alert. The shared UI
// installs its implementation at start-up.
#include <string>
#include <string_view>

class VeltraRequestOverlays {
public:
    static constexpr std::string_view kSeamName = "VeltraRequestOverlays";
    virtual ~VeltraRequestOverlays() = default;

    // The error overlay with a display time (showErrorWithStatus:duration:).
    virtual void showError(const std::string& text, double seconds) = 0;
    // The progress overlay without text, and its dismissal.
    virtual void showProgress() = 0;
    virtual void hideProgress() = 0;
    // A system alert with one button that only closes it.
    virtual void showAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
    // The application's own message card over the key window (the refused device of the coverage query).
    virtual void showMessageCard(const std::string& text) = 0;
};
