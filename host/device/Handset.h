#pragma once
// The simulated phone: the facts of its profile and the state that changes while the application runs.
//
// One Handset lives in each AppEnvironment (Handset::current()), loaded from profiles/iphone.json unless
// another profile was installed. The application reads facts and state through it; tests and the
// executable's scenarios change state and inject events through the same object.
//
// Threads, as the phone's platform has them:
//  - Reads and writes may come from any thread (the state is locked).
//  - Events reach observers on the main queue, on a later turn of the main run loop (never inside the
//    call that caused them): application lifecycle, battery, proximity, screenshot, keys, lock state,
//    reachability, location, heading, motion samples, Bluetooth states, NFC tags, Wi-Fi join results.
//  - Answers to permission prompts, biometric evaluations and background-task expiry are the exception
//    where the platform uses a queue of its own: permission and evaluation answers arrive on the
//    global queue; the application hops to main itself.
//  - A change that a subscriber should see is posted when the state changes; the state is visible at
//    once. The lifecycle is the exception: each step changes the state when it is delivered.
//
// Nothing reaches the real host: URLs are recorded, calls never placed, echo requests answered here,
// and jailbreak traces live in the container's simulated root.
#include "host/device/HandsetProfile.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Signal.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class AppEnvironment;
class Timer;
}

namespace host::device {

class BluetoothCentral;
class NfcTagReaderSession;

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
inline constexpr std::string_view kDeviceBatteryStateDidChangeNotification = "UIDeviceBatteryStateDidChangeNotification";
inline constexpr std::string_view kDeviceBatteryLevelDidChangeNotification = "UIDeviceBatteryLevelDidChangeNotification";
inline constexpr std::string_view kDeviceProximityStateDidChangeNotification =
    "UIDeviceProximityStateDidChangeNotification";

// The platform's settings address; opening it (or a "prefs:"/"App-Prefs:" address) leaves the application.
inline constexpr std::string_view kOpenSettingsURLString = "app-settings:";

// Error codes of the simulated platform.
inline constexpr int kLocationErrorDenied = 1;      // location manager: access denied
inline constexpr int kNfcErrorUserCanceled = 200;   // reader session ended by the operator
inline constexpr int kNfcErrorTimeout = 201;        // reader session timed out

// The system sound that vibrates, and how long a system sound plays.
inline constexpr unsigned kSystemSoundVibrate = 4095;
inline constexpr double kSystemSoundDuration = 0.4;

enum class MotionSensor { Accelerometer, Gyroscope, Magnetometer };
enum class PermissionKind { Microphone, Camera, Location, Bluetooth };

struct GlContextInfo {
    int apiVersion = 0;
    std::string renderer;
    std::string vendor;
};

// The default route as the routing table gives it.
struct RouteLookup {
    bool readable = true;                 // false: the table could not be read
    std::optional<std::string> gateway;   // nothing: no IPv4 default route
};

struct WifiJoinRequest {
    std::string ssid;
    std::string passphrase;               // empty for an open network
    int resultCode = 0;
};

struct NfcTag {
    std::string type = "iso14443";        // "iso14443", "iso15693", "felica", "miFare"
    std::vector<std::uint8_t> identifier;
};

class Handset : public std::enable_shared_from_this<Handset> {
public:
    explicit Handset(HandsetProfile profile);
    // The environment's singleton: the default profile (see current()).
    explicit Handset(AppEnvironment& env);
    ~Handset();
    Handset(const Handset&) = delete;
    Handset& operator=(const Handset&) = delete;

    // The handset of the current AppEnvironment; made from the default profile on first use. A default
    // profile that cannot be read leaves a bare phone (all defaults) and an error-level log line.
    static Handset& current();
    static std::shared_ptr<Handset> currentPtr();
    // Replaces the current environment's handset with one made from a profile file. On error nothing
    // changes and the reason names the file and the field.
    static ErrorOr<std::shared_ptr<Handset>> installProfile(const std::filesystem::path& path);
    static std::shared_ptr<Handset> install(HandsetProfile profile);

    // A copy of every fact and the current state, in profile form.
    HandsetProfile snapshot() const;
    // Changes state as a profile fragment says (the profile file's format, partial). Observers hear of
    // the changes that have events (battery, proximity, reachability, keys, lock, Bluetooth, location
    // authorisation); on error nothing changes.
    ErrorOr<void> apply(const nlohmann::json& patch);
    ErrorOr<void> apply(std::string_view jsonText);
    ErrorOr<void> apply(const char* jsonText) { return apply(std::string_view(jsonText)); }

    // ---- Identity and system ----
    Identity identity() const;
    std::string modelIdentifier() const;                  // the "hw.machine" value
    std::string systemVersion() const;
    Idiom idiom() const;
    std::uint64_t physicalMemory() const;
    // Integer and text sysctl values ("hw.machine" and "hw.memsize" included); nothing when unknown.
    std::optional<std::string> sysctlString(std::string_view name) const;
    std::optional<std::int64_t> sysctlInteger(std::string_view name) const;
    // The file system holding path (the longest mount point that contains it); nothing when the query fails.
    std::optional<FileSystemStats> statfs(std::string_view path) const;
    // The device object's private device-information query.
    bool deviceRespondsToSelector(std::string_view selector) const;
    std::optional<nlohmann::json> deviceInfoValue(std::string_view key) const;
    // The hardware registry's root; nothing when the registry cannot be reached.
    std::shared_ptr<const RegistryEntry> registryRoot() const;
    bool gestaltLibraryAvailable() const;
    std::optional<nlohmann::json> gestaltAnswer(std::string_view question) const;
    // A rendering context of the API version; nothing when it cannot be created.
    std::optional<GlContextInfo> createGlContext(int apiVersion) const;
    std::vector<std::string> fontNames() const;
    std::vector<Camera> cameras() const;
    bool audioInputAvailable() const;
    std::vector<std::string> audioOutputPorts() const;
    // Whether the audio session refuses to take a category or to become active (the profile's
    // "audio.sessionFails").
    bool audioSessionFails() const;

    // ---- Screen ----
    Screen screen() const;
    Size screenPoints() const;
    double screenScale() const;
    Size screenNativePixels() const;
    double brightness() const;
    // Clamped to 0..1 and recorded, as the application leaves its traces on the real screen.
    void setBrightness(double value);
    std::vector<double> brightnessHistory() const;

    // ---- Application ----
    ApplicationState applicationState() const;
    Subject<ApplicationEvent>& applicationEvents() { return m_applicationEvents; }
    // Lifecycle injection. Each step is delivered on the main queue: the delegate's subject first,
    // then the notification; steps that do not apply to the state at delivery are skipped.
    void resignActive();                  // an alert of the system, a call, the control centre
    void becomeActive();
    void enterBackground();               // resign active (when active), then background
    void enterForeground();               // foreground, then become active
    void returnFromSettings() { enterForeground(); }
    void terminate();
    bool idleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);
    // Recorded; answered from the profile's openable schemes.
    bool canOpenURL(std::string_view url);
    // Recorded. "tel:" records a dial (never placed) and makes the application resign active until
    // endCall(); the settings addresses send it to the background until returnFromSettings().
    // Answers whether the address could be opened.
    bool openURL(std::string_view url);
    void endCall() { becomeActive(); }
    std::vector<std::string> openedURLs() const;
    std::vector<std::string> canOpenQueries() const;
    std::vector<std::string> dialledNumbers() const;
    // Background tasks: ids from 1; 0 is the invalid id. Expiry handlers run on the main queue.
    unsigned beginBackgroundTask(std::string name, std::function<void()> expiry);
    void endBackgroundTask(unsigned id);
    std::vector<unsigned> backgroundTasks() const;
    void expireBackgroundTasks();
    std::optional<std::string> pasteboardString() const;
    void setPasteboardString(std::optional<std::string> text);

    // ---- Battery ----
    bool batteryMonitoringEnabled() const;
    void setBatteryMonitoringEnabled(bool enabled);
    // Unknown and -1 while monitoring is off, as the platform answers.
    BatteryState batteryState() const;
    double batteryLevel() const;
    // Changes the battery; the notifications reach observers only while monitoring is on.
    void setBattery(BatteryState state, double level);
    void plugCharger();                   // charging (full when the level is 1)
    void unplugCharger();

    // ---- Sensors ----
    bool sensorAvailable(MotionSensor sensor) const;
    bool deviceMotionAvailable() const;
    bool stepCountingAvailable() const;
    bool headingAvailable() const;
    bool ambientLightSensor() const;
    // Samples of the sensor every interval on the main queue (first one interval after the start),
    // until the disposable goes. Nothing is delivered for a sensor the phone lacks.
    [[nodiscard]] Disposable startMotionUpdates(MotionSensor sensor, Seconds interval,
                                                std::function<void(const Vector3&)> handler);
    Vector3 motionValue(MotionSensor sensor) const;
    void setMotionValue(MotionSensor sensor, Vector3 value);
    // A shake gesture (motion began and ended), delivered on main.
    Subject<bool>& shakes() { return m_shakes; }
    void shake();
    // Proximity: switching monitoring on fails silently on a phone without the sensor.
    bool proximityMonitoringEnabled() const;
    void setProximityMonitoringEnabled(bool enabled);
    bool proximityState() const;          // NO while monitoring is off
    void setProximityNear(bool near);     // notification while monitoring is on and the state changes

    // ---- Location ----
    bool locationServicesEnabled() const;
    int locationAuthorization() const;
    // Asks for when-in-use access: from "not determined" the prompt's scripted answer becomes the
    // status and the change is announced; otherwise nothing happens.
    void requestLocationWhenInUseAuthorization();
    void setLocationAuthorization(int status);
    Subject<int>& locationAuthorizationChanges() { return m_locationAuthorization; }
    // Fixes and failures while the disposable lives; the profile's fix comes after its delay.
    [[nodiscard]] Disposable startLocationUpdates(std::function<void(const Location&)> onFix,
                                                  std::function<void(int errorCode)> onFailure = nullptr);
    [[nodiscard]] Disposable startHeadingUpdates(std::function<void(const Heading&)> onHeading);
    void injectLocation(const Location& fix);
    void injectLocationFailure(int errorCode);
    void injectHeading(const Heading& heading);

    // ---- Bluetooth ----
    // A new central: it starts unknown and receives the profile's scripted states, then every change.
    std::shared_ptr<BluetoothCentral> makeBluetoothCentral(std::function<void(int state)> onStateChange);
    int bluetoothState() const;           // the radio's state as the script ends (or as last set)
    void setBluetoothState(int state);    // reported to every live central
    int bluetoothAuthorization() const;

    // ---- Wi-Fi and network ----
    // The interfaces that report current network information; empty when the query answers none.
    std::vector<std::string> wifiSupportedInterfaces() const;
    std::optional<std::string> wifiSSID() const;
    std::optional<std::string> wifiBSSID() const;
    void setWifiNetwork(std::optional<std::string> ssid, std::optional<std::string> bssid = std::nullopt);
    // Joins by the profile's scripted outcome; the code reaches completion on the main queue.
    void joinWifi(std::string ssid, std::string passphrase, std::function<void(int code)> completion);
    std::vector<WifiJoinRequest> wifiJoinRequests() const;
    // In enumeration order.
    std::vector<NetworkInterface> networkInterfaces() const;
    void setNetworkInterfaces(std::vector<NetworkInterface> interfaces);
    RouteLookup defaultRoute() const;
    int reachability() const;
    void setReachability(int status);
    Subject<int>& reachabilityChanges() { return m_reachability; }
    // The echo simulation: what a name resolves to, whether an address answers, after how long.
    std::optional<std::string> resolveHost(std::string_view host) const;
    bool echoAnswered(std::string_view address) const;
    Seconds echoRoundTrip() const;
    // Whether echo requests can leave at all (an interface other than loopback is up with an address).
    bool hasRoute() const;

    // ---- Cellular ----
    std::optional<std::string> radioAccessTechnology() const;
    std::optional<Carrier> subscriberCarrier() const;
    std::optional<std::map<std::string, Carrier, std::less<>>> serviceSubscriberCarriers() const;

    // ---- Biometrics ----
    bool canCreateAuthenticationContext() const;
    BiometryType biometryType() const;
    // Nothing when the biometric policy can be evaluated, else the platform's error code.
    std::optional<int> canEvaluatePolicyError() const;
    // The scripted outcome reaches completion on the global queue: (success, error code or 0).
    void evaluatePolicy(std::string reason, std::function<void(bool success, int errorCode)> completion);
    std::vector<std::string> evaluationReasons() const;

    // ---- Keys ----
    double outputVolume() const;
    // Sets the volume (the system volume view's slider); observers hear of a change.
    void setOutputVolume(double volume);
    void pressVolumeUp();                 // +1/16, no change at the top
    void pressVolumeDown();
    Subject<double>& outputVolumeChanges() { return m_outputVolume; }
    bool muteSwitchOn() const;
    void setMuteSwitch(bool muted);
    Subject<bool>& muteSwitchChanges() { return m_muteSwitch; }
    bool isLocked() const;
    // The lock-state notification: true for locked. Locking sends the application to the background.
    Subject<bool>& lockStateChanges() { return m_lockState; }
    void setLocked(bool locked);
    void pressPower() { setLocked(!isLocked()); }
    // The home key leaves the application (to the background); pressed again it comes back.
    void pressHome();
    // The screenshot key combination.
    void takeScreenshot();
    int screenshotCount() const;

    // ---- Torch (on the default video device, the first back camera) ----
    bool hasTorch() const;
    // Fails without a back camera or when the profile says the lock fails.
    bool lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;
    // Changes the torch only while the device is locked and has a torch; answers whether it did.
    // The torch goes out when the application enters the background, as the platform's does.
    bool setTorchOn(bool on);
    bool isTorchOn() const;

    // ---- System sounds (the vibrate sound runs the motor) ----
    // Plays the sound; completion (else the sound's registered completion) reaches the main queue
    // kSystemSoundDuration later.
    void playSystemSound(unsigned soundId, std::function<void()> completion = {});
    // The older interface's completion, called after each play of the sound until removed.
    void addSystemSoundCompletion(unsigned soundId, std::function<void()> completion);
    void removeSystemSoundCompletion(unsigned soundId);
    void disposeSystemSound(unsigned soundId);
    std::vector<unsigned> playedSystemSounds() const;
    // Plays of the vibrate sound.
    int vibrationCount() const;

    // ---- NFC ----
    bool nfcReadingAvailable() const;
    std::shared_ptr<NfcTagReaderSession> beginNfcSession(std::function<void(const std::vector<NfcTag>&)> onTags,
                                                         std::function<void(int errorCode)> onInvalidate);
    // Reaches the sessions that are running (main queue).
    void injectNfcTags(std::vector<NfcTag> tags);
    void endNfcSessions(int errorCode);

    // ---- Permissions ----
    int permissionStatus(PermissionKind kind) const;
    void setPermissionStatus(PermissionKind kind, int status);
    // Microphone and camera: from "not determined" the prompt's scripted answer becomes the status;
    // completion(granted) runs on the global queue, as the platform delivers it, in every case.
    void requestAccess(PermissionKind kind, std::function<void(bool granted)> completion);
    int promptCount(PermissionKind kind) const;

    // ---- Jailbreak traces ----
    // The container's simulated root (made with the profile's traces on first use).
    std::filesystem::path simulatedRoot();
    // The place inside the simulated root of an absolute path of the phone; nothing for a path that
    // is not absolute or that would leave the root.
    std::optional<std::filesystem::path> pathInSimulatedRoot(std::string_view phonePath);
    bool forkAllowed() const;
    bool writableOutsideSandbox() const;

private:
    friend class BluetoothCentral;
    friend class NfcTagReaderSession;

    template <class F>
    void postMain(F&& f);
    void postLifecycleStep(ApplicationEvent event);
    void deliverLifecycle(ApplicationEvent event);
    void announceChanges(const HandsetProfile& before, const HandsetProfile& after);
    void applyLocked(HandsetProfile next);
    void deliverFix(const Location& fix);
    void deliverFailure(int code);
    void deliverHeading(const Heading& heading);
    void centralGone(BluetoothCentral* central);
    double batteryLevelRaw() const;
    void sessionGone(NfcTagReaderSession* session);

    mutable std::mutex m_mutex;
    HandsetProfile m_state;

    ApplicationState m_applicationState = ApplicationState::Active;
    bool m_idleTimerDisabled = false;
    std::vector<double> m_brightnessHistory;
    std::vector<std::string> m_openedURLs;
    std::vector<std::string> m_canOpenQueries;
    std::vector<std::string> m_dialled;
    struct BackgroundTask {
        unsigned id;
        std::string name;
        std::function<void()> expiry;
    };
    std::vector<BackgroundTask> m_backgroundTasks;
    unsigned m_nextTaskId = 1;
    bool m_batteryMonitoring = false;
    bool m_proximityMonitoring = false;
    bool m_proximityNear = false;
    bool m_homeLeft = false;
    bool m_backgroundedByLock = false;
    int m_bluetoothRadio = 0;
    int m_screenshots = 0;
    std::vector<WifiJoinRequest> m_joins;
    std::map<std::string, std::size_t, std::less<>> m_joinCursor;
    std::vector<std::string> m_evaluationReasons;
    int m_prompts[4] = {0, 0, 0, 0};
    bool m_rootMade = false;

    // Main-thread only: subjects and the lists of live subscribers.
    Subject<ApplicationEvent> m_applicationEvents;
    Subject<bool> m_shakes;
    Subject<int> m_locationAuthorization;
    Subject<int> m_reachability;
    Subject<double> m_outputVolume;
    Subject<bool> m_muteSwitch;
    Subject<bool> m_lockState;
    struct LocationListener;
    struct HeadingListener;
    struct MotionListener;
    std::vector<std::shared_ptr<LocationListener>> m_locationListeners;
    std::vector<std::shared_ptr<HeadingListener>> m_headingListeners;
    std::vector<std::shared_ptr<MotionListener>> m_motionListeners;
    std::vector<BluetoothCentral*> m_centrals;
    std::vector<NfcTagReaderSession*> m_nfcSessions;
    bool m_torchLocked = false;
    bool m_torchOn = false;
    std::vector<unsigned> m_playedSounds;
    std::map<unsigned, std::function<void()>> m_soundCompletions; // main thread
};

} // namespace host::device
