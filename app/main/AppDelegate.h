#pragma once
// The application delegate: the start-up sequence in its fixed order, the lifecycle calls (the
// 60-second restart rule of the station socket server on return to the foreground), reachability,
// remote-control events, the device-identity URL and the IMEI taken from the device name.
//
// The delegate lives for the whole process, on the main thread. The window and its root (a
// navigation stack whose only screen is the start screen) are made before the start-up sequence and
// shown after it, as the application's storyboard does.
// kPingGatewayNotification is the station link's.
#include "app/station/ZQStationNotifications.h"
#include "host/foundation/Clock.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Signal.h"
#include "host/ui/ApplicationDelegate.h"
#include "host/ui/Responder.h"
#include "host/ui/Window.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr std::string_view kEarEventNotification = "earEvent";
inline constexpr std::string_view kImeiInputOkNotification = "IMEI_INPUT_OK";
inline constexpr std::string_view kTestCellularWhenReachableNotification = "TestCellularWhenReachableIsWWANIfNeed";
inline constexpr std::string_view kTestWifiWhenReachableNotification = "TestWifiWhenReachableIsWiFiIfNeed";

class AppDelegate : public host::ui::Responder, public host::ui::ApplicationDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;

    // Makes the window with the start screen at the root of its navigation stack (not shown yet).
    void makeWindow();
    const std::shared_ptr<host::ui::Window>& window() const override { return m_window; }

    // application:didFinishLaunchingWithOptions:. Answers YES.
    bool didFinishLaunchingWithOptions(const nlohmann::json& launchOptions = nullptr);
    // The whole launch as the platform runs it: window, start-up sequence, the window shown, the
    // launch notification posted, the lifecycle of the handset followed from then on.
    void launch(const nlohmann::json& launchOptions = nullptr);

    void applicationWillResignActive() {}
    void applicationDidBecomeActive() {}
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    // application:handleOpenURL: (nothing for a missing URL).
    bool handleOpenURL(const std::optional<std::string>& url);
    // An address the platform opens the application with: handled only while a profile exchange of
    // this process waits for it (the first accepted one ends the wait); anything else is logged and ignored.
    bool openedWithURL(const std::string& url);

    bool canBecomeFirstResponder() const override { return true; }
    // remoteControlReceivedWithEvent: with the event's type and subtype.
    void remoteControlReceivedWithEvent(int type, int subtype);

    void networkReach();
    void reachabilityChanged(int status);
    void initUsageAnalyticsWithLaunchOptions(const nlohmann::json& launchOptions);
    void getImeiFromDeviceName();
    void dealwithCrashMessage(const host::Notification& notification);

    // The steps of the last start-up sequence, in the order they ran.
    const std::vector<std::string>& startupTrace() const { return m_trace; }
    unsigned bgTask() const { return m_bgTask; }
    const std::optional<host::Clock::Instant>& enterBackDate() const { return m_enterBackDate; }

    // The text percent-decoded, when it has the IMEI/serial format (Util::isValidIMEI, the one check
    // every taker of the phone's identity applies).
    static std::optional<std::string> acceptedIdentity(std::string_view text);
    // Whether the channel's station switch holds "1" (read afresh).
    static bool hasTarvoEntry();

private:
    void step(std::string name);
    host::ui::ViewController* topScreen() const;
    bool topScreenIs(std::string_view className) const;

    std::shared_ptr<host::ui::Window> m_window;
    std::vector<std::string> m_trace;
    unsigned m_bgTask = 0;
    std::optional<host::Clock::Instant> m_enterBackDate;
    host::Disposable m_reachability;
    host::Disposable m_lifecycle;
    host::Disposable m_openedWithURL;
    host::ObserverToken m_crashGuardObserver;
};
