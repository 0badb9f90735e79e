#pragma once
// The application as the simulated phone's platform sees it: its lifecycle state and the delegate's
// events, the idle timer, the addresses it asks about and opens, its background tasks and the pasteboard.
//
// The lifecycle steps are delivered by the Handset (a step also touches other facilities: the torch goes
// out in the background); this facility keeps the state and tells the delegate and the observers.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"
#include "host/foundation/Signal.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::device {

// The application's state as the platform reports it.
enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

// What the application delegate hears, in the platform's order.
enum class ApplicationEvent {
    WillResignActive,
    DidEnterBackground,
    WillEnterForeground,
    DidBecomeActive,
    WillTerminate,
};

// Names of the notifications the handset posts on the default NotificationCenter (main thread).
inline constexpr std::string_view kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr std::string_view kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr std::string_view kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr std::string_view kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr std::string_view kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr std::string_view kApplicationUserDidTakeScreenshotNotification =
    "UIApplicationUserDidTakeScreenshotNotification";

// The platform's settings address; opening it (or a "prefs:"/"App-Prefs:" address) leaves the application.
inline constexpr std::string_view kOpenSettingsURLString = "app-settings:";

class HandsetApplication {
public:
    explicit HandsetApplication(const HandsetProfile& profile);

    ApplicationState state() const;
    // Main thread only.
    Subject<ApplicationEvent>& events() { return m_events; }
    // The addresses the platform opens the application with (main thread).
    Subject<std::string>& openedWith() { return m_openedWith; }
    // A lifecycle step at its delivery: changes the state and answers true, or answers false when the
    // step does not apply to the state the application is in.
    bool advance(ApplicationEvent event);
    // The delegate first, then the observers, as the platform does (main thread).
    void announce(ApplicationEvent event);

    bool idleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);

    // Recorded; answered from the profile's openable schemes.
    bool canOpenURL(std::string_view url);
    // What opening an address did: recorded always; a call's number, or the settings coming to the front.
    struct Opening {
        bool opened = false;
        std::optional<std::string> dialled;
        bool settings = false;
    };
    Opening openURL(std::string_view url);
    std::vector<std::string> openedURLs() const;
    std::vector<std::string> canOpenQueries() const;

    // Background tasks: ids from 1; 0 is the invalid id.
    unsigned beginBackgroundTask(std::string name, std::function<void()> expiry);
    void endBackgroundTask(unsigned id);
    std::vector<unsigned> backgroundTasks() const;
    // Copies of the running tasks' expiry handlers, to be called outside the state's lock.
    std::vector<std::function<void()>> expiryHandlers() const;

    // Whether the user installs a configuration profile the application opens (else declines it).
    bool installsProfiles() const;

    std::optional<std::string> pasteboardString() const;
    void setPasteboardString(std::optional<std::string> text);

    // The home key: answers true when this press leaves the application, false when it comes back.
    bool pressHome();
    // The phone locks over the application; remembered so that unlocking brings back only an
    // application that the lock sent to the background.
    void lockedOver();
    // Unlocked: answers whether the application returns to the foreground.
    bool unlockedResumes();

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct BackgroundTask {
        unsigned id;
        std::string name;
        std::function<void()> expiry;
    };
    struct State {
        ApplicationState state = ApplicationState::Active;
        bool idleTimerDisabled = false;
        std::vector<std::string> openableSchemes;
        std::optional<std::string> pasteboard;
        bool installsProfiles = true;
        std::vector<std::string> openedURLs;
        std::vector<std::string> canOpenQueries;
        std::vector<BackgroundTask> backgroundTasks;
        unsigned nextTaskId = 1;
        bool homeLeft = false;
        bool backgroundedByLock = false;
    };
    Guarded<State> m_state;
    Subject<ApplicationEvent> m_events; // main thread
    Subject<std::string> m_openedWith;  // main thread
};

} // namespace host::device
