#pragma once
// The simulated phone: the facts of its profile and the state that changes while the application runs.
//
// One Handset lives in each AppEnvironment (Handset::current()), loaded from profiles/iphone.json unless
// another profile was installed. The application reads facts and state through it; tests and the
// executable's scenarios change state and inject events through the same object.
//
// Threads, as the phone's platform has them:
//  - Reads and writes may come from any thread: each facility guards its own state.
//  - Events reach observers on the main queue, on a later turn of the main run loop (never inside the
//    call that caused them): application lifecycle, battery, proximity, screenshot, keys, lock state,
//    reachability, location, heading, motion samples, Bluetooth states, NFC tags, Wi-Fi join results.
//  - Answers to permission prompts, biometric evaluations and background-task expiry are the exception
//    where the platform uses a queue of its own: permission and evaluation answers arrive on the
//    global queue; the application hops to main itself.
//  - A change that a subscriber should see is posted when the state changes; the state is visible at
//    once. The lifecycle is the exception: each step changes the state when it is delivered.
//
// The Handset is a facade over one class per facility (HandsetSystem, HandsetDisplay, HandsetApplication,
// HandsetBattery, HandsetSensors, HandsetLocation, HandsetRadios, HandsetInterfaces, HandsetTelephony,
// HandsetBiometrics, HandsetKeys, HandsetPermissions, HandsetNfc, HandsetCapture, HandsetAudio, HandsetFonts,
// HandsetJailbreak). Its methods forward to them, and the accessors beside them hand out a facility. What
// crosses facilities is composed here and nowhere else: the lifecycle (the torch goes out in the
// background), the lock (the application leaves and comes back), prompts (the application resigns
// active), location and Bluetooth (they depend on the permissions), and profile changes as a whole.
//
// Nothing reaches the real host: URLs are recorded, calls never placed, echo requests answered here,
// and jailbreak traces live in the container's simulated root.
#include "host/device/HandsetApplication.h"
#include "host/device/HandsetAudio.h"
#include "host/device/HandsetBattery.h"
#include "host/device/HandsetBiometrics.h"
#include "host/device/HandsetCapture.h"
#include "host/device/HandsetDisplay.h"
#include "host/device/HandsetFonts.h"
#include "host/device/HandsetInterfaces.h"
#include "host/device/HandsetJailbreak.h"
#include "host/device/HandsetKeys.h"
#include "host/device/HandsetLocation.h"
#include "host/device/HandsetNfc.h"
#include "host/device/HandsetPermissions.h"
#include "host/device/HandsetProfile.h"
#include "host/device/HandsetRadios.h"
#include "host/device/HandsetSensors.h"
#include "host/device/HandsetSystem.h"
#include "host/device/HandsetTelephony.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Signal.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class AppEnvironment;
}

namespace host::device {

class BluetoothCentral;
class NfcTagReaderSession;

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
    // authorisation); on error nothing changes. Each facility takes its part in one step of its own.
    ErrorOr<void> apply(const nlohmann::json& patch);
    ErrorOr<void> apply(std::string_view jsonText);
    ErrorOr<void> apply(const char* jsonText) { return apply(std::string_view(jsonText)); }

    // ---- The facilities ----
    HandsetSystem& system() { return *m_system; }
    const HandsetSystem& system() const { return *m_system; }
    HandsetDisplay& display() { return *m_display; }
    const HandsetDisplay& display() const { return *m_display; }
    HandsetApplication& application() { return *m_application; }
    const HandsetApplication& application() const { return *m_application; }
    HandsetBattery& battery() { return *m_battery; }
    const HandsetBattery& battery() const { return *m_battery; }
    HandsetSensors& sensors() { return *m_sensors; }
    const HandsetSensors& sensors() const { return *m_sensors; }
    HandsetLocation& location() { return *m_location; }
    const HandsetLocation& location() const { return *m_location; }
    HandsetRadios& radios() { return *m_radios; }
    const HandsetRadios& radios() const { return *m_radios; }
    HandsetInterfaces& interfaces() { return *m_interfaces; }
    const HandsetInterfaces& interfaces() const { return *m_interfaces; }
    HandsetTelephony& telephony() { return *m_telephony; }
    const HandsetTelephony& telephony() const { return *m_telephony; }
    HandsetBiometrics& biometrics() { return *m_biometrics; }
    const HandsetBiometrics& biometrics() const { return *m_biometrics; }
    HandsetKeys& keys() { return *m_keys; }
    const HandsetKeys& keys() const { return *m_keys; }
    HandsetPermissions& permissions() { return *m_permissions; }
    const HandsetPermissions& permissions() const { return *m_permissions; }
    HandsetNfc& nfc() { return *m_nfc; }
    const HandsetNfc& nfc() const { return *m_nfc; }
    HandsetCapture& capture() { return *m_capture; }
    const HandsetCapture& capture() const { return *m_capture; }
    HandsetAudio& audio() { return *m_audio; }
    const HandsetAudio& audio() const { return *m_audio; }
    HandsetFonts& fonts() { return *m_fonts; }
    const HandsetFonts& fonts() const { return *m_fonts; }
    HandsetJailbreak& jailbreak() { return *m_jailbreak; }
    const HandsetJailbreak& jailbreak() const { return *m_jailbreak; }

    // ---- Identity and system ----
    Identity identity() const { return m_system->identity(); }
    std::string modelIdentifier() const { return m_system->modelIdentifier(); } // the "hw.machine" value
    std::string systemVersion() const { return m_system->systemVersion(); }
    Idiom idiom() const { return m_system->idiom(); }
    std::uint64_t physicalMemory() const { return m_system->physicalMemory(); }
    // Integer and text sysctl values ("hw.machine" and "hw.memsize" included); nothing when unknown.
    std::optional<std::string> sysctlString(std::string_view name) const { return m_system->sysctlString(name); }
    std::optional<std::int64_t> sysctlInteger(std::string_view name) const { return m_system->sysctlInteger(name); }
    // The file system holding path (the longest mount point that contains it); nothing when the query fails.
    std::optional<FileSystemStats> statfs(std::string_view path) const { return m_system->statfs(path); }
    // The device object's private device-information query.
    bool deviceRespondsToSelector(std::string_view selector) const
    {
        return m_system->deviceRespondsToSelector(selector);
    }
    std::optional<nlohmann::json> deviceInfoValue(std::string_view key) const { return m_system->deviceInfoValue(key); }
    // The hardware registry's root; nothing when the registry cannot be reached.
    std::shared_ptr<const RegistryEntry> registryRoot() const { return m_system->registryRoot(); }
    bool gestaltLibraryAvailable() const { return m_system->gestaltLibraryAvailable(); }
    std::optional<nlohmann::json> gestaltAnswer(std::string_view question) const
    {
        return m_system->gestaltAnswer(question);
    }
    // A rendering context of the API version; nothing when it cannot be created.
    std::optional<GlContextInfo> createGlContext(int apiVersion) const { return m_system->createGlContext(apiVersion); }
    std::vector<std::string> fontNames() const { return m_fonts->names(); }
    std::vector<Camera> cameras() const { return m_capture->cameras(); }
    bool audioInputAvailable() const { return m_audio->inputAvailable(); }
    std::vector<std::string> audioOutputPorts() const { return m_audio->outputPorts(); }
    // Whether the audio session refuses to take a category or to become active (the profile's
    // "audio.sessionFails").
    bool audioSessionFails() const { return m_audio->sessionFails(); }
    // Headphones plugged or unplugged: the audio route changes (observers hear of it on the main queue).
    void plugHeadphones(bool plugged) { m_audio->setHeadphonesPlugged(plugged); }
    // The operator's voice in the room: every working, permitted microphone hears it.
    void speakIntoRoom(std::vector<float> samples, double sampleRate)
    {
        m_audio->putVoiceIntoRoom(std::move(samples), sampleRate);
    }
    // The loudest level (RMS of one render cycle) each output played since the last reset.
    std::map<std::string, double> playedAudioLevels() const { return m_audio->playedLevels(); }
    void resetPlayedAudioLevels() { m_audio->resetPlayedLevels(); }

    // ---- Screen ----
    Screen screen() const { return m_display->screen(); }
    Size screenPoints() const { return m_display->points(); }
    double screenScale() const { return m_display->scale(); }
    Size screenNativePixels() const { return m_display->nativePixels(); }
    double brightness() const { return m_display->brightness(); }
    // Clamped to 0..1 and recorded, as the application leaves its traces on the real screen.
    void setBrightness(double value) { m_display->setBrightness(value); }
    std::vector<double> brightnessHistory() const { return m_display->brightnessHistory(); }

    // ---- Application ----
    ApplicationState applicationState() const { return m_application->state(); }
    Subject<ApplicationEvent>& applicationEvents() { return m_application->events(); }
    // Lifecycle injection. Each step is delivered on the main queue: the delegate's subject first,
    // then the notification; steps that do not apply to the state at delivery are skipped.
    void resignActive();                  // an alert of the system, a call, the control centre
    void becomeActive();
    void enterBackground();               // resign active (when active), then background
    void enterForeground();               // foreground, then become active
    void returnFromSettings() { enterForeground(); }
    void terminate();
    bool idleTimerDisabled() const { return m_application->idleTimerDisabled(); }
    void setIdleTimerDisabled(bool disabled) { m_application->setIdleTimerDisabled(disabled); }
    // Recorded; answered from the profile's openable schemes.
    bool canOpenURL(std::string_view url) { return m_application->canOpenURL(url); }
    // Recorded. "tel:" records a dial (never placed) and makes the application resign active until
    // endCall(); the settings addresses send it to the background until returnFromSettings(). A
    // configuration profile on this phone (a loopback http address of a ".mobileconfig" file) sends
    // it to the background too; when the profile says the user installs it, the phone answers its
    // profile service off the main thread, then brings the application back and opens it with the
    // address it was redirected to (openApplicationWithURL). Answers whether the address could be opened.
    bool openURL(std::string_view url);
    // The platform opens the application with an address: delivered to openedWithURL() on the main
    // queue, after the lifecycle steps already on their way.
    void openApplicationWithURL(std::string url);
    Subject<std::string>& openedWithURL() { return m_application->openedWith(); }
    void endCall() { becomeActive(); }
    std::vector<std::string> openedURLs() const { return m_application->openedURLs(); }
    std::vector<std::string> canOpenQueries() const { return m_application->canOpenQueries(); }
    std::vector<std::string> dialledNumbers() const { return m_telephony->dialledNumbers(); }
    // Background tasks: ids from 1; 0 is the invalid id. Expiry handlers run on the main queue.
    unsigned beginBackgroundTask(std::string name, std::function<void()> expiry)
    {
        return m_application->beginBackgroundTask(std::move(name), std::move(expiry));
    }
    void endBackgroundTask(unsigned id) { m_application->endBackgroundTask(id); }
    std::vector<unsigned> backgroundTasks() const { return m_application->backgroundTasks(); }
    void expireBackgroundTasks();
    std::optional<std::string> pasteboardString() const { return m_application->pasteboardString(); }
    void setPasteboardString(std::optional<std::string> text) { m_application->setPasteboardString(std::move(text)); }

    // ---- Battery ----
    bool batteryMonitoringEnabled() const { return m_battery->monitoringEnabled(); }
    void setBatteryMonitoringEnabled(bool enabled) { m_battery->setMonitoringEnabled(enabled); }
    // Unknown and -1 while monitoring is off, as the platform answers.
    BatteryState batteryState() const { return m_battery->state(); }
    double batteryLevel() const { return m_battery->level(); }
    // Changes the battery; the notifications reach observers only while monitoring is on.
    void setBattery(BatteryState state, double level);
    void plugCharger();                   // charging (full when the level is 1); nothing when the port is broken
    void unplugCharger();

    // ---- Sensors ----
    bool sensorAvailable(MotionSensor sensor) const { return m_sensors->available(sensor); }
    bool deviceMotionAvailable() const { return m_sensors->deviceMotionAvailable(); }
    bool stepCountingAvailable() const { return m_sensors->stepCountingAvailable(); }
    bool headingAvailable() const { return m_sensors->headingAvailable(); }
    bool ambientLightSensor() const { return m_sensors->ambientLight(); }
    // Samples of the sensor every interval on the main queue (first one interval after the start),
    // until the disposable goes. Nothing is delivered for a sensor the phone lacks.
    [[nodiscard]] Disposable startMotionUpdates(MotionSensor sensor, Seconds interval,
                                                std::function<void(const Vector3&)> handler)
    {
        return m_sensors->startMotionUpdates(sensor, interval, std::move(handler));
    }
    Vector3 motionValue(MotionSensor sensor) const { return m_sensors->motionValue(sensor); }
    void setMotionValue(MotionSensor sensor, Vector3 value) { m_sensors->setMotionValue(sensor, value); }
    // A shake gesture (motion began and ended), delivered on main.
    Subject<bool>& shakes() { return m_sensors->shakes(); }
    void shake() { m_sensors->shake(); }
    // Proximity: switching monitoring on fails silently on a phone without the sensor.
    bool proximityMonitoringEnabled() const { return m_sensors->proximityMonitoringEnabled(); }
    void setProximityMonitoringEnabled(bool enabled) { m_sensors->setProximityMonitoringEnabled(enabled); }
    bool proximityState() const { return m_sensors->proximityState(); } // NO while monitoring is off
    // Notification while monitoring is on and the state changes.
    void setProximityNear(bool near) { m_sensors->setProximityNear(near); }
    // A hand over the top of the phone: the proximity sensor reads near (while monitored) and the front
    // camera's scene is kHandOverTopEv darker; taking the hand away restores both. Covering twice
    // darkens once.
    static constexpr double kHandOverTopEv = -4;
    void setHandOverTop(bool over);
    bool handOverTop() const { return m_handOverTop.load(); }

    // ---- Location ----
    bool locationServicesEnabled() const { return m_location->servicesEnabled(); }
    int locationAuthorization() const { return m_permissions->status(PermissionKind::Location); }
    // Asks for when-in-use access: from "not determined" the prompt's scripted answer becomes the
    // status and the change is announced; otherwise nothing happens.
    void requestLocationWhenInUseAuthorization();
    void setLocationAuthorization(int status);
    Subject<int>& locationAuthorizationChanges() { return m_location->authorizationChanges(); }
    // Fixes and failures while the disposable lives; the profile's fix comes after its delay.
    [[nodiscard]] Disposable startLocationUpdates(std::function<void(const Location&)> onFix,
                                                  std::function<void(int errorCode)> onFailure = nullptr)
    {
        return m_location->startLocationUpdates(locationAuthorization(), std::move(onFix), std::move(onFailure));
    }
    // Headings, heading failures and calibration needs while the disposable lives.
    [[nodiscard]] Disposable startHeadingUpdates(std::function<void(const Heading&)> onHeading,
                                                 std::function<void(int errorCode)> onFailure = nullptr,
                                                 std::function<void()> onCalibrationNeed = nullptr)
    {
        return m_location->startHeadingUpdates(m_sensors->headingAvailable(), std::move(onHeading), std::move(onFailure),
                                               std::move(onCalibrationNeed));
    }
    void injectLocation(const Location& fix) { m_location->injectLocation(fix); }
    void injectLocationFailure(int errorCode) { m_location->injectLocationFailure(errorCode); }
    void injectHeading(const Heading& heading) { m_location->injectHeading(heading); }
    void injectHeadingFailure(int errorCode) { m_location->injectHeadingFailure(errorCode); }
    // The compass needs calibrating: heading listeners are asked whether to show the calibration.
    void injectHeadingCalibrationNeed() { m_location->injectHeadingCalibrationNeed(); }

    // ---- Settings a person changes (and comes back from) ----
    // Each is the profile change of the same name ("wifi.enabled", "cellular.dataEnabled",
    // "location.servicesEnabled", "permissions.location.status"). Wi-Fi off leaves the network (no name,
    // no en0 entries) and the phone is reachable by cellular data when it has a SIM and the data switch
    // is on, else not at all; Wi-Fi on joins the network again. A location access changed while the
    // application is away reaches it after its return's lifecycle events.
    void setWifiEnabled(bool on);
    bool wifiEnabled() const { return m_radios->wifiEnabled(); }
    void setCellularDataEnabled(bool on);
    bool cellularDataEnabled() const { return m_telephony->dataEnabled(); }
    void setLocationServicesEnabled(bool on);
    void setLocationAccess(int status) { setLocationAuthorization(status); }
    // Whether traffic gets through the path the phone uses now ("network.paths").
    bool currentPathPasses() const { return m_interfaces->currentPathPasses(); }

    // ---- Bluetooth ----
    // A new central: it starts unknown and receives the profile's scripted states, then every change.
    std::shared_ptr<BluetoothCentral> makeBluetoothCentral(std::function<void(int state)> onStateChange);
    int bluetoothState() const { return m_radios->bluetoothState(); } // as the script ends (or as last set)
    void setBluetoothState(int state);    // reported to every live central
    int bluetoothAuthorization() const { return m_permissions->status(PermissionKind::Bluetooth); }

    // ---- Wi-Fi and network ----
    // The interfaces that report current network information; empty when the query answers none.
    std::vector<std::string> wifiSupportedInterfaces() const { return m_radios->wifiSupportedInterfaces(); }
    std::optional<std::string> wifiSSID() const { return m_radios->wifiSSID(); }
    std::optional<std::string> wifiBSSID() const { return m_radios->wifiBSSID(); }
    void setWifiNetwork(std::optional<std::string> ssid, std::optional<std::string> bssid = std::nullopt)
    {
        m_radios->setWifiNetwork(std::move(ssid), std::move(bssid));
    }
    // Joins by the profile's scripted outcome; the code reaches completion on the main queue.
    void joinWifi(std::string ssid, std::string passphrase, std::function<void(int code)> completion)
    {
        m_radios->joinWifi(std::move(ssid), std::move(passphrase), std::move(completion));
    }
    std::vector<WifiJoinRequest> wifiJoinRequests() const { return m_radios->wifiJoinRequests(); }
    // In enumeration order.
    std::vector<NetworkInterface> networkInterfaces() const { return m_interfaces->interfaces(); }
    void setNetworkInterfaces(std::vector<NetworkInterface> interfaces)
    {
        m_interfaces->setInterfaces(std::move(interfaces));
    }
    RouteLookup defaultRoute() const { return m_interfaces->defaultRoute(); }
    int reachability() const { return m_interfaces->reachability(); }
    void setReachability(int status);
    Subject<int>& reachabilityChanges() { return m_interfaces->reachabilityChanges(); }
    // The echo simulation: what a name resolves to, whether an address answers, after how long.
    std::optional<std::string> resolveHost(std::string_view host) const { return m_interfaces->resolveHost(host); }
    bool echoAnswered(std::string_view address) const { return m_interfaces->echoAnswered(address); }
    Seconds echoRoundTrip() const { return m_interfaces->echoRoundTrip(); }
    // Where the requests to answering addresses really go, and the UDP probe's responder there.
    std::string echoLoopback() const { return m_interfaces->echoLoopback(); }
    std::uint16_t echoResponderPort() { return m_interfaces->echoResponderPort(); }
    // Whether echo requests can leave at all (an interface other than loopback is up with an address).
    bool hasRoute() const { return m_interfaces->hasRoute(); }
    // Whether a packet to address may go: one to the local network needs the local-network permission,
    // and the first such packet raises its prompt (the application inactive while the alert is up; a
    // held prompt lets nothing through until it is answered). Other addresses always may. Any thread.
    bool localNetworkAllows(std::string_view address);
    int localNetworkAuthorization() const { return m_permissions->status(PermissionKind::LocalNetwork); }

    // ---- Cellular ----
    std::optional<std::string> radioAccessTechnology() const { return m_telephony->radioAccessTechnology(); }
    std::optional<Carrier> subscriberCarrier() const { return m_telephony->subscriberCarrier(); }
    std::optional<std::map<std::string, Carrier, std::less<>>> serviceSubscriberCarriers() const
    {
        return m_telephony->serviceSubscriberCarriers();
    }

    // ---- Biometrics ----
    bool canCreateAuthenticationContext() const { return m_biometrics->canCreateAuthenticationContext(); }
    BiometryType biometryType() const { return m_biometrics->type(); }
    // Nothing when the biometric policy can be evaluated, else the platform's error code.
    std::optional<int> canEvaluatePolicyError() const { return m_biometrics->canEvaluatePolicyError(); }
    // The scripted outcome reaches completion on the global queue: (success, error code or 0).
    void evaluatePolicy(std::string reason, std::function<void(bool success, int errorCode)> completion)
    {
        m_biometrics->evaluatePolicy(std::move(reason), std::move(completion));
    }
    std::vector<std::string> evaluationReasons() const { return m_biometrics->evaluationReasons(); }

    // ---- Keys ----
    double outputVolume() const { return m_keys->outputVolume(); }
    // Sets the volume (the system volume view's slider); observers hear of a change.
    void setOutputVolume(double volume) { m_keys->setOutputVolume(volume); }
    void pressVolumeUp() { m_keys->pressVolumeUp(); }     // +1/16, no change at the top
    void pressVolumeDown() { m_keys->pressVolumeDown(); }
    Subject<double>& outputVolumeChanges() { return m_keys->outputVolumeChanges(); }
    // Every volume key press (also at either end of the range) and every setting: the audio session's
    // observed "outputVolume".
    Subject<double>& outputVolumeReports() { return m_keys->volumeReports(); }
    bool muteSwitchOn() const { return m_keys->muteSwitchOn(); }
    void setMuteSwitch(bool muted) { m_keys->setMuteSwitch(muted); }
    Subject<bool>& muteSwitchChanges() { return m_keys->muteSwitchChanges(); }
    bool isLocked() const { return m_keys->isLocked(); }
    // The lock-state notification: true for locked. Locking sends the application to the background.
    Subject<bool>& lockStateChanges() { return m_keys->lockStateChanges(); }
    void setLocked(bool locked);
    // The power key locks or unlocks (nothing when the profile marks it broken). Each change of the
    // lock state is also posted to the NotifyCenter under kLockStateNotifyName (1 locked, 0 not).
    void pressPower();
    // The home key leaves the application (to the background); pressed again it comes back. Nothing on
    // a phone without a Home key or when the profile marks it broken.
    void pressHome();
    // Whether the phone has a Home key: the profile's "keys.homeButton", else not with Face ID.
    bool hasHomeButton() const;
    // The screenshot taken by the system (also what the key combination does).
    void takeScreenshot() { m_keys->takeScreenshot(); }
    // Power and Home pressed together: a screenshot instead of locking or leaving, on a phone with a
    // Home key where both work; otherwise each working key does what it does alone.
    void pressPowerAndHome();
    // Power and volume up together: the screenshot of the phones without a Home key (both keys
    // working); otherwise each working key does what it does alone.
    void pressPowerAndVolumeUp();
    int screenshotCount() const { return m_keys->screenshotCount(); }

    // ---- Torch (on the default video device, the first back camera) ----
    bool hasTorch() const { return m_capture->hasTorch(); }
    // Fails without a back camera or when the profile says the lock fails.
    bool lockForConfiguration() { return m_capture->lockForConfiguration(); }
    void unlockForConfiguration() { m_capture->unlockForConfiguration(); }
    bool isLockedForConfiguration() const { return m_capture->isLockedForConfiguration(); }
    // Changes the torch only while the device is locked and has a torch; answers whether it did.
    // The torch goes out when the application enters the background, as the platform's does.
    bool setTorchOn(bool on) { return m_capture->setTorchOn(on); }
    bool isTorchOn() const { return m_capture->isTorchOn(); }

    // ---- System sounds (the vibrate sound runs the motor) ----
    // Plays the sound; completion (else the sound's registered completion) reaches the main queue when
    // it has played: a file's sound after its length, the vibration and other built-in sounds after
    // kSystemSoundDuration, an interface sound while the mute switch is on almost at once.
    void playSystemSound(unsigned soundId, std::function<void()> completion = {})
    {
        m_audio->playSystemSound(soundId, std::move(completion), m_keys->muteSwitchOn());
    }
    ErrorOr<unsigned> createSystemSound(const std::filesystem::path& file) { return m_audio->createSystemSound(file); }
    // The older interface's completion, called after each play of the sound until removed.
    void addSystemSoundCompletion(unsigned soundId, std::function<void()> completion)
    {
        m_audio->addSystemSoundCompletion(soundId, std::move(completion));
    }
    void removeSystemSoundCompletion(unsigned soundId) { m_audio->removeSystemSoundCompletion(soundId); }
    void disposeSystemSound(unsigned soundId) { m_audio->removeSystemSoundCompletion(soundId); }
    std::vector<unsigned> playedSystemSounds() const { return m_audio->playedSystemSounds(); }
    // Plays of the vibrate sound.
    int vibrationCount() const { return m_audio->vibrationCount(); }

    // ---- NFC ----
    bool nfcReadingAvailable() const { return m_nfc->readingAvailable(); }
    std::shared_ptr<NfcTagReaderSession> beginNfcSession(std::function<void(const std::vector<NfcTag>&)> onTags,
                                                         std::function<void(int errorCode)> onInvalidate)
    {
        return m_nfc->beginSession(std::move(onTags), std::move(onInvalidate));
    }
    // Reaches the sessions that are running (main queue).
    void injectNfcTags(std::vector<NfcTag> tags) { m_nfc->injectTags(std::move(tags)); }
    void endNfcSessions(int errorCode) { m_nfc->endSessions(errorCode); }

    // ---- Permissions ----
    int permissionStatus(PermissionKind kind) const { return m_permissions->status(kind); }
    void setPermissionStatus(PermissionKind kind, int status);
    // Microphone and camera: from "not determined" the prompt's scripted answer becomes the status;
    // completion(granted) runs on the global queue, as the platform delivers it, in every case.
    void requestAccess(PermissionKind kind, std::function<void(bool granted)> completion);
    int promptCount(PermissionKind kind) const { return m_permissions->promptCount(kind); }
    // Every prompt in the order the application raised it.
    std::vector<PermissionKind> promptOrder() const { return m_permissions->promptOrder(); }
    // While on, a prompt stays up (the application inactive, the status "not determined") until
    // answerPrompt; the completions and the location delegates hear the answer then.
    void setHoldPrompts(bool hold) { m_permissions->setHoldPrompts(hold); }
    bool isPromptHeld(PermissionKind kind) const { return m_permissions->isHeld(kind); }
    // Answers a held prompt; false when none of the kind is up.
    bool answerPrompt(PermissionKind kind, bool granted);

    // ---- Jailbreak traces ----
    // The container's simulated root (made with the profile's traces on first use).
    std::filesystem::path simulatedRoot() { return m_jailbreak->simulatedRoot(); }
    // The place inside the simulated root of an absolute path of the phone; nothing for a path that
    // is not absolute or that would leave the root.
    std::optional<std::filesystem::path> pathInSimulatedRoot(std::string_view phonePath)
    {
        return m_jailbreak->pathInSimulatedRoot(phonePath);
    }
    bool forkAllowed() const { return m_jailbreak->forkAllowed(); }
    bool writableOutsideSandbox() const { return m_jailbreak->writableOutsideSandbox(); }

private:
    template <class F>
    void postMain(F&& f);
    void answerProfileService(std::string url);
    void postLifecycleStep(ApplicationEvent event);
    // The lock state changed (by setLocked or a profile change): the application goes or comes back.
    void lockChanged(bool locked);
    void announceChanges(const HandsetProfile& before, const HandsetProfile& after);
    // What the settings' switches change beyond their own facility (after a profile change).
    void settleNetwork(const HandsetProfile& before, const HandsetProfile& after);
    // This handset answers the network layer's questions about the phone's connection.
    void becomeNetworkStatusSource();

    const std::shared_ptr<HandsetSystem> m_system;
    const std::shared_ptr<HandsetDisplay> m_display;
    const std::shared_ptr<HandsetApplication> m_application;
    const std::shared_ptr<HandsetBattery> m_battery;
    const std::shared_ptr<HandsetSensors> m_sensors;
    const std::shared_ptr<HandsetLocation> m_location;
    const std::shared_ptr<HandsetRadios> m_radios;
    const std::shared_ptr<HandsetInterfaces> m_interfaces;
    const std::shared_ptr<HandsetTelephony> m_telephony;
    const std::shared_ptr<HandsetBiometrics> m_biometrics;
    const std::shared_ptr<HandsetKeys> m_keys;
    const std::shared_ptr<HandsetPermissions> m_permissions;
    const std::shared_ptr<HandsetNfc> m_nfc;
    const std::shared_ptr<HandsetCapture> m_capture;
    const std::shared_ptr<HandsetAudio> m_audio;
    const std::shared_ptr<HandsetFonts> m_fonts;
    const std::shared_ptr<HandsetJailbreak> m_jailbreak;
    // One profile change at a time, so that what is announced is the change each one made.
    std::mutex m_applying;
    std::atomic<bool> m_handOverTop{false};
};

} // namespace host::device
