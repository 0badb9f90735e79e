#pragma once
// Asks the system for the permissions an inspection with the station needs (microphone, camera,
// location, and the local network through a ping), and sends the operator to the application's
// settings page where one is missing.
//
// Two kinds of entry: class methods that ask for one permission each and report the answer (the home
// screen's station set-up and the pairing screen), and the shared instance, which counts the missing
// permissions and runs the microphone -> camera -> location request chain with its settings alerts
// (the station's permission query reaches it through ZQAuthManaging).
//
// The platform's states: microphone and camera 0 not determined, 1 restricted, 2 denied, 3 authorised;
// location 0 not determined, 1 restricted, 2 denied, 3 authorised always, 4 when in use.
#include "host/device/LocationManager.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kAuthAlertMicrophone = "此 App 需要您的同意才能使用麦克风";
inline constexpr std::string_view kAuthAlertCamera = "此 App 需要您的同意才能使用摄像头";
inline constexpr std::string_view kAuthAlertLocation = "此 App 需要您的同意才能使用定位功能";
inline constexpr std::string_view kAuthAlertButton = "开启";

class ZQAuthManager : public host::device::LocationManagerDelegate,
                      public std::enable_shared_from_this<ZQAuthManager> {
public:
    using Completion = std::function<void(bool granted)>;

    // The one instance of the environment, made on first use.
    static ZQAuthManager& sharedManager();
    static std::shared_ptr<ZQAuthManager> sharedManagerPtr();

    // Undetermined: the system asks, and the block gets its answer on the queue the system answers
    // on. Decided: the block gets (state == authorised) at once, on the caller's thread.
    static void authMic(Completion block);
    static void authVideo(Completion block);
    // Undetermined: a location manager with a fresh instance as its delegate asks for when-in-use
    // access; the delegate's first report (made as soon as it is set) is passed over, the second gives
    // the block (state > 2). Both live until then. Decided: (state > 2) at once. Main thread.
    static void authLocation(Completion block);
    // Pings the Wi-Fi gateway once, which makes the system ask for local-network access; the result is
    // only logged.
    static void authLocalNetwork();

    // 0 to 3: the camera and microphone when not authorised, the location when not exactly "when in
    // use" (authorised always counts as missing).
    int unauthorizedCount() const;
    // The chain: microphone, then camera, then location, each only while undetermined; a refusal shows
    // that permission's settings alert. The block is kept in complete and never called.
    void requestAuthWithCompletion(std::function<void()> block);
    // YES when all three are granted (location when in use); otherwise the first missing one's alert
    // (camera, microphone, location) and NO.
    bool checkAuth();
    // The same test without an alert.
    bool allAuthReady() const;

    // The settings alert: 0 microphone, 1 camera, 2 location, others "error". Main thread.
    void showAlert(int kind);
    // Any button of the alert opens the application's settings page.
    void alertViewClickedButtonAtIndex(int index);

    void locationManagerDidChangeAuthorizationStatus(host::device::LocationManager& manager, int status) override;

    const std::shared_ptr<host::device::LocationManager>& manager() const { return m_manager; }
    const std::function<void()>& complete() const { return m_complete; }

private:
    void cameraStep();
    void locationStep();

    std::shared_ptr<host::device::LocationManager> m_manager;
    std::function<void()> m_complete;

    // authLocation's observation of this delegate: the reports seen so far, the block, and the
    // reference that keeps the pair alive until the second report.
    int m_reportsSeen = 0;
    Completion m_locationBlock;
    std::shared_ptr<ZQAuthManager> m_keepAlive;
};
