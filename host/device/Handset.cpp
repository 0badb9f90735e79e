/*
 * Builds the phone from seventeen facility objects made from one profile, and composes what
 * crosses them. Profile changes go through apply. The whole fragment is first checked on a copy of
 * a snapshot. Then each facility overlays only its own sections, the network consequences of the
 * settings are settled, and events are announced outside the lock from the difference between a
 * before and an after snapshot. Setters for settings, battery, reachability and permissions build
 * small JSON fragments and take the same path. Lifecycle steps, redirects and Bluetooth reports
 * are posted to the main queue with a weak reference to the handset.
 */
#include "host/device/Handset.h"

#include "host/device/NotifyCenter.h"

#include "host/device/BluetoothCentral.h"
#include "host/device/ConfigurationProfileService.h"
#include "host/device/HandsetFacility.h"
#include "host/device/NfcTagReaderSession.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/net/NetworkReachabilityManager.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace host::device {

namespace {

// The setters take values as a profile fragment would; one out of range is refused loudly.
void applyOrLog(Handset& handset, const nlohmann::json& patch)
{
    // The error is only logged, so callers such as setWifiEnabled get no result. A refused
    // fragment leaves the phone as it was.
    auto applied = handset.apply(patch);
    if (!applied)
        LOG_ERROR("handset: change refused: {}", applied.error().reason);
}

// Construction never fails on a bad default profile: a default-constructed HandsetProfile stands
// in and the reason is logged.
HandsetProfile loadDefaultProfile()
{
    auto loaded = HandsetProfile::load(defaultProfilePath());
    if (!loaded) {
        LOG_ERROR("handset profile not loaded, using a bare phone: {}", loaded.error().reason);
        return HandsetProfile{};
    }
    return std::move(loaded.value());
}

// The members of patch named in keys, as a fragment of their own; nothing when none is there.
std::optional<nlohmann::json> partOf(const nlohmann::json& patch, std::initializer_list<std::string_view> keys)
{
    // Copies each named key that patch has into a new object. For example, keys {"bluetooth",
    // "wifi"} on {"wifi": {...}, "battery": {...}} give {"wifi": {...}}, and a patch naming
    // neither gives nullopt, so that facility is skipped.
    nlohmann::json part = nlohmann::json::object();
    for (auto key : keys)
        if (auto it = patch.find(key); it != patch.end())
            part[std::string(key)] = *it;
    if (part.empty())
        return std::nullopt;
    return part;
}

} // namespace

// Each facility is made from the same profile; the initialisers follow the declaration order of
// the members.
Handset::Handset(HandsetProfile profile)
    : m_system(std::make_shared<HandsetSystem>(profile)),
      m_display(std::make_shared<HandsetDisplay>(profile)),
      m_application(std::make_shared<HandsetApplication>(profile)),
      m_battery(std::make_shared<HandsetBattery>(profile)),
      m_sensors(std::make_shared<HandsetSensors>(profile)),
      m_location(std::make_shared<HandsetLocation>(profile)),
      m_radios(std::make_shared<HandsetRadios>(profile)),
      m_interfaces(std::make_shared<HandsetInterfaces>(profile)),
      m_telephony(std::make_shared<HandsetTelephony>(profile)),
      m_biometrics(std::make_shared<HandsetBiometrics>(profile)),
      m_keys(std::make_shared<HandsetKeys>(profile)),
      m_permissions(std::make_shared<HandsetPermissions>(profile)),
      m_nfc(std::make_shared<HandsetNfc>(profile)),
      m_capture(std::make_shared<HandsetCapture>(profile)),
      m_audio(std::make_shared<HandsetAudio>(profile)),
      m_fonts(std::make_shared<HandsetFonts>(profile)),
      m_jailbreak(std::make_shared<HandsetJailbreak>(profile))
{
}

// Unlike the profile constructor, this one also registers the handset as the network layer's
// status source; install does that step itself after building.
Handset::Handset(AppEnvironment&) : Handset(loadDefaultProfile()) { becomeNetworkStatusSource(); }

namespace {

// The network layer's view of the phone's connection, kept by the handset that is installed.
class HandsetNetworkStatus : public net::NetworkStatusSource {
public:
    // Holds only a weak reference, so the network layer does not keep a replaced handset's
    // interfaces alive.
    explicit HandsetNetworkStatus(std::weak_ptr<HandsetInterfaces> interfaces) : m_interfaces(std::move(interfaces)) {}

    int reachabilityStatus() const override
    {
        auto interfaces = m_interfaces.lock();
        // Once the interfaces are gone, reachability answers kReachabilityUnknown.
        return interfaces ? interfaces->reachability() : kReachabilityUnknown;
    }
    bool currentPathPassesTraffic() const override
    {
        auto interfaces = m_interfaces.lock();
        // Without interfaces, traffic counts as passing.
        return !interfaces || interfaces->currentPathPasses();
    }
    Disposable observeReachability(std::function<void(int)> handler) override
    {
        auto interfaces = m_interfaces.lock();
        // An empty Disposable: the handler is never called.
        if (!interfaces)
            return Disposable();
        // Adapts the subject's const int& signal to the int handler the network layer gave.
        return interfaces->reachabilityChanges().subscribe([handler = std::move(handler)](const int& status) { handler(status); });
    }

private:
    std::weak_ptr<HandsetInterfaces> m_interfaces;
};

} // namespace

void Handset::becomeNetworkStatusSource()
{
    // Each call installs a fresh source bound to this handset's interfaces.
    net::installNetworkStatusSource(std::make_shared<HandsetNetworkStatus>(m_interfaces));
}

Handset::~Handset() = default;

Handset& Handset::current() { return AppEnvironment::current().singleton<Handset>(); }

std::shared_ptr<Handset> Handset::currentPtr() { return AppEnvironment::current().singletonPtr<Handset>(); }

ErrorOr<std::shared_ptr<Handset>> Handset::installProfile(const std::filesystem::path& path)
{
    // A profile that fails to load returns its error, and the current handset stays installed.
    auto profile = HandsetProfile::load(path);
    if (!profile) {
        LOG_ERROR("handset profile refused: {}", profile.error().reason);
        return profile.error();
    }
    return install(std::move(profile.value()));
}

std::shared_ptr<Handset> Handset::install(HandsetProfile profile)
{
    auto& env = AppEnvironment::current();
    // The old singleton is reset first so that the factory below runs; the lambda takes profile by
    // reference and moves it into the new handset.
    env.resetSingleton<Handset>();
    env.singleton<Handset>([&] { return std::make_shared<Handset>(std::move(profile)); });
    auto handset = env.singletonPtr<Handset>();
    // The factory uses the profile constructor, which does not register the network source, so it
    // is done here.
    handset->becomeNetworkStatusSource();
    return handset;
}

template <class F>
void Handset::postMain(F&& f)
{
    // weak_from_this is empty unless this handset is owned by a shared_ptr, as the environment's
    // singleton is.
    device::postMain(weak_from_this(), std::forward<F>(f));
}

// ---- The profile as a whole ----

HandsetProfile Handset::snapshot() const
{
    // Each facility writes its own sections in turn. The copy is not taken under one lock across
    // all facilities.
    HandsetProfile profile;
    m_system->store(profile);
    m_display->store(profile);
    m_application->store(profile);
    m_battery->store(profile);
    m_sensors->store(profile);
    m_location->store(profile);
    m_radios->store(profile);
    m_interfaces->store(profile);
    m_telephony->store(profile);
    m_biometrics->store(profile);
    m_keys->store(profile);
    m_permissions->store(profile);
    m_nfc->store(profile);
    m_capture->store(profile);
    m_audio->store(profile);
    m_fonts->store(profile);
    m_jailbreak->store(profile);
    return profile;
}

ErrorOr<void> Handset::apply(std::string_view jsonText)
{
    // Parsing without exceptions marks bad input as discarded; it is refused with error code 1 and
    // nothing changes.
    auto patch = nlohmann::json::parse(jsonText, nullptr, false);
    if (patch.is_discarded())
        return Error{1, "profile: not valid JSON"};
    return apply(patch);
}

ErrorOr<void> Handset::apply(const nlohmann::json& patch)
{
    HandsetProfile before;
    HandsetProfile after;
    {
        // Held through the check, the overlays, the settling and the final snapshot;
        // announceChanges runs after it is released.
        std::lock_guard applying(m_applying);
        before = snapshot();
        // Every field is checked before any facility changes, so that a refused fragment changes nothing.
        HandsetProfile checked = before;
        // checked only validates the fragment; its values are thrown away, and the facilities take
        // their parts of patch below.
        auto valid = checked.overlay(patch);
        if (!valid)
            return valid;
        // Each facility takes its sections in one step of its own; a change another thread makes to a
        // facility meanwhile is kept (the fragment changes only the fields it names).
        auto overlay = [&](auto& facility, std::initializer_list<std::string_view> keys) {
            auto part = partOf(patch, keys);
            if (!part)
                return;
            // A facility refusing after the whole-profile check passed is only logged: facilities
            // already changed stay changed, and apply still returns success.
            auto applied = facility.overlay(*part);
            if (!applied)
                LOG_ERROR("handset: change refused after it was checked: {}", applied.error().reason);
        };
        // A top-level key that none of these calls lists reaches no facility, even when the check
        // above accepted it.
        overlay(*m_system,
                {"identity", "deviceInfo", "physicalMemory", "fileSystems", "sysctl", "registry", "gestalt", "gl"});
        overlay(*m_display, {"screen"});
        overlay(*m_application, {"openableSchemes", "profileService", "pasteboard"});
        overlay(*m_battery, {"battery"});
        overlay(*m_sensors, {"sensors"});
        overlay(*m_location, {"location"});
        overlay(*m_radios, {"bluetooth", "wifi"});
        overlay(*m_interfaces, {"network"});
        overlay(*m_telephony, {"cellular"});
        overlay(*m_biometrics, {"biometrics"});
        overlay(*m_keys, {"keys"});
        overlay(*m_permissions, {"permissions"});
        overlay(*m_nfc, {"nfc"});
        overlay(*m_capture, {"cameras"});
        overlay(*m_audio, {"audio"});
        overlay(*m_fonts, {"fonts"});
        overlay(*m_jailbreak, {"jailbreak"});
        // settleNetwork compares against a fresh snapshot taken after all overlays. after is taken
        // again so that announceChanges sees the reachability that settling set.
        settleNetwork(before, snapshot());
        after = snapshot();
    }
    announceChanges(before, after);
    return {};
}

void Handset::settleNetwork(const HandsetProfile& before, const HandsetProfile& after)
{
    // The reachability the phone falls back to without Wi-Fi: cellular when telephony reports data
    // available, else none. Telephony has already taken this fragment's cellular section.
    const int withoutWifi = m_telephony->cellularDataAvailable() ? kReachabilityCellular : kReachabilityNone;
    if (before.wifi.enabled != after.wifi.enabled) {
        // A Wi-Fi toggle decides reachability alone and returns. Cellular changes in the same
        // fragment still count through withoutWifi.
        m_radios->switchWifi(after.wifi.enabled);
        // Back on a network only when there is one to join.
        const bool joined = after.wifi.enabled && m_radios->wifiSSID().has_value();
        // For example, Wi-Fi on with an SSID gives WiFi; Wi-Fi on without an SSID, or Wi-Fi off,
        // gives cellular or none.
        m_interfaces->switchWifi(after.wifi.enabled, joined ? kReachabilityWiFi : withoutWifi);
        return;
    }
    // With Wi-Fi on, cellular changes leave reachability alone; with it off, a change of the data
    // switch or carrier recomputes it.
    if (!after.wifi.enabled && (before.cellular.dataEnabled != after.cellular.dataEnabled ||
                                before.cellular.subscriberCarrier != after.cellular.subscriberCarrier))
        m_interfaces->exchangeReachability(withoutWifi);
}

// Settings go through apply, so they are checked and announced exactly like a profile fragment.
void Handset::setWifiEnabled(bool on) { applyOrLog(*this, nlohmann::json{{"wifi", {{"enabled", on}}}}); }

void Handset::setCellularDataEnabled(bool on) { applyOrLog(*this, nlohmann::json{{"cellular", {{"dataEnabled", on}}}}); }

void Handset::setLocationServicesEnabled(bool on)
{
    applyOrLog(*this, nlohmann::json{{"location", {{"servicesEnabled", on}}}});
}

void Handset::announceChanges(const HandsetProfile& before, const HandsetProfile& after)
{
    // Called on every change, with one flag for a state change and one for a level change; both
    // may be false.
    m_battery->announce(before.battery.state != after.battery.state, before.battery.level != after.battery.level);
    if (before.network.reachability != after.network.reachability)
        m_interfaces->announceReachability(after.network.reachability);
    if (before.keys.outputVolume != after.keys.outputVolume)
        m_keys->announceOutputVolume(after.keys.outputVolume);
    if (before.keys.muted != after.keys.muted)
        m_keys->announceMuteSwitch(after.keys.muted);
    // A lock change from a profile goes through the same lockChanged as setLocked.
    if (before.keys.locked != after.keys.locked)
        lockChanged(after.keys.locked);
    if (before.permissions.location.status != after.permissions.location.status) {
        // Changed in the settings: the application hears of it when it is back.
        if (m_application->state() == ApplicationState::Background)
            m_location->deferAuthorization(after.permissions.location.status);
        else
            m_location->announceAuthorization(after.permissions.location.status);
    }
    // When the Bluetooth section changed, its last entry's state becomes current through
    // setBluetoothState; an empty list changes nothing.
    if (before.bluetooth != after.bluetooth && !after.bluetooth.empty())
        setBluetoothState(after.bluetooth.back().state);
}

// ---- Application ----

void Handset::postLifecycleStep(ApplicationEvent event)
{
    // The step is checked against the state when it is delivered. A step that does not apply
    // returns before the torch or any announcement. The torch goes out before the background event
    // is announced.
    postMain([event](Handset& self) {
        if (!self.m_application->advance(event))
            return;
        if (event == ApplicationEvent::DidEnterBackground)
            self.m_capture->torchOut();
        self.m_application->announce(event);
    });
}

void Handset::resignActive() { postLifecycleStep(ApplicationEvent::WillResignActive); }

void Handset::becomeActive() { postLifecycleStep(ApplicationEvent::DidBecomeActive); }

void Handset::enterBackground()
{
    // Two posted steps; when the application is not active at delivery, advance skips the first.
    postLifecycleStep(ApplicationEvent::WillResignActive);
    postLifecycleStep(ApplicationEvent::DidEnterBackground);
}

void Handset::enterForeground()
{
    postLifecycleStep(ApplicationEvent::WillEnterForeground);
    postLifecycleStep(ApplicationEvent::DidBecomeActive);
    // Posted after the two lifecycle steps, so a deferred location authorisation arrives after the
    // application is active again.
    postMain([](Handset& self) { self.m_location->announceDeferredAuthorization(); });
}

void Handset::terminate() { postLifecycleStep(ApplicationEvent::WillTerminate); }

bool Handset::openURL(std::string_view url)
{
    // A dial wins over settings, and both win over a profile address; an address that cannot be
    // opened changes nothing and answers false.
    auto opening = m_application->openURL(url);
    if (!opening.opened)
        return false;
    if (opening.dialled) {
        m_telephony->recordDial(std::move(*opening.dialled));
        resignActive(); // the call screen covers the application until endCall()
    } else if (opening.settings) {
        enterBackground(); // the settings application comes to the front until returnFromSettings()
    } else if (ConfigurationProfileService::isProfileAddress(url)) {
        // The view is copied into a string because the exchange runs later on another thread.
        answerProfileService(std::string(url));
    }
    return true;
}

void Handset::answerProfileService(std::string url)
{
    // The browser and the profile installer come to the front.
    enterBackground();
    // The application has already gone to the background and stays there.
    if (!m_application->installsProfiles())
        return; // declined: the user comes back to the application by hand
    const auto identity = m_system->identity();
    // The identity is copied into the task by value, so the facility's state is not read from the
    // worker thread.
    ProfileServiceIdentity answer{identity.udid, identity.imei, identity.serialNumber};
    std::weak_ptr<Handset> weak = weak_from_this();
    // The blocking exchange runs on the global queue. The weak reference drops the redirect when
    // the handset was replaced meanwhile.
    DispatchQueue::global().async([weak, url = std::move(url), answer] {
        auto location = ConfigurationProfileService::exchange(url, answer);
        auto self = weak.lock();
        if (!self)
            return;
        if (!location) {
            // A failed exchange is only logged, and the application stays in the background.
            LOG_WARN("profile service: {}", location.error().reason);
            return;
        }
        // Foreground steps are queued first, then openApplicationWithURL posts the address again,
        // so it is delivered after the application is active.
        self->postMain([location = *location](Handset& phone) {
            phone.enterForeground();
            phone.openApplicationWithURL(location);
        });
    });
}

void Handset::openApplicationWithURL(std::string url)
{
    // Posted rather than sent at once, so the address follows any lifecycle steps already on the
    // main queue.
    postMain([url = std::move(url)](Handset& self) { self.m_application->openedWith().sendNext(url); });
}

void Handset::expireBackgroundTasks()
{
    // Every registered expiry handler runs in one main-queue turn.
    postMain([](Handset& self) {
        for (auto& handler : self.m_application->expiryHandlers())
            handler();
    });
}

// ---- Battery ----

void Handset::setBattery(BatteryState state, double level)
{
    // A NaN level becomes 0 and any level is clamped. For example, setBattery(Charging, 1.7)
    // stores level 1.
    if (std::isnan(level))
        level = 0;
    nlohmann::json patch = {{"battery", {{"state", static_cast<int>(state)}, {"level", std::clamp(level, 0.0, 1.0)}}}};
    applyOrLog(*this, patch);
}

void Handset::plugCharger()
{
    // A broken port ignores the charger entirely.
    if (m_battery->portBroken())
        return;
    double level = m_battery->rawLevel();
    // For example, a level of 0.42 gives Charging and 1.0 gives Full.
    setBattery(level >= 1.0 ? BatteryState::Full : BatteryState::Charging, level);
}

// Unplugging keeps the level and changes only the state.
void Handset::unplugCharger() { setBattery(BatteryState::Unplugged, m_battery->rawLevel()); }

// ---- Location ----

void Handset::requestLocationWhenInUseAuthorization()
{
    auto answer = m_permissions->ask(PermissionKind::Location);
    // No prompt means the status was already determined: nothing is announced and the lifecycle is
    // untouched.
    if (!answer.prompted)
        return;
    if (answer.held) {
        // The alert stays up until answerPrompt.
        resignActive();
        return;
    }
    // The system's prompt covers the application while the operator answers.
    resignActive();
    // Resign, announcement and become-active happen in this order; the two lifecycle steps are
    // posted.
    m_location->announceAuthorization(answer.status);
    becomeActive();
}

void Handset::setLocationAuthorization(int status)
{
    applyOrLog(*this, nlohmann::json{{"permissions", {{"location", {{"status", status}}}}}});
}

// ---- Bluetooth ----

std::shared_ptr<BluetoothCentral> Handset::makeBluetoothCentral(std::function<void(int)> onStateChange)
{
    // The application resigns only around a prompt. The central is authorised only when the answer
    // is kPermissionAuthorized.
    auto answer = m_permissions->ask(PermissionKind::Bluetooth);
    if (answer.prompted)
        resignActive();
    auto central = m_radios->makeBluetoothCentral(std::move(onStateChange), answer.status == kPermissionAuthorized);
    if (answer.prompted)
        becomeActive();
    return central;
}

void Handset::setBluetoothState(int state)
{
    // For example, 9 becomes 5 and -2 becomes 0. The state is stored at once, and the report is
    // posted.
    state = std::clamp(state, 0, 5);
    m_radios->setBluetoothState(state);
    postMain([state](Handset& self) {
        // Centrals of an application without the permission hear nothing more.
        if (self.m_permissions->status(PermissionKind::Bluetooth) != kPermissionAuthorized)
            return;
        self.m_radios->reportBluetoothState(state);
    });
}

// ---- Network ----

void Handset::setReachability(int status)
{
    // Clamped to -1..2; for example, 7 is stored as 2.
    applyOrLog(*this, nlohmann::json{{"network", {{"reachability", std::clamp(status, -1, 2)}}}});
}

// ---- Keys ----

void Handset::setLocked(bool locked)
{
    // changeLocked answers whether the state changed, so setLocked(true) twice runs lockChanged
    // once.
    if (m_keys->changeLocked(locked))
        lockChanged(locked);
}

void Handset::setHandOverTop(bool over)
{
    // exchange returns the previous value, so the light moves only on a real change. For example,
    // a front scene of 10 EV becomes 6 when covered and 10 again when uncovered. Proximity is set
    // on every call.
    if (m_handOverTop.exchange(over) != over) {
        const double now = m_capture->sceneLight(CameraPosition::Front);
        m_capture->setSceneLight(CameraPosition::Front, now + (over ? kHandOverTopEv : -kHandOverTopEv));
    }
    setProximityNear(over);
}

void Handset::pressPower()
{
    if (!m_keys->isBroken("power"))
        setLocked(!isLocked());
}

bool Handset::hasHomeButton() const
{
    // A declared homeButton wins over the biometry type.
    if (auto declared = m_keys->homeButton())
        return *declared;
    return m_biometrics->type() != BiometryType::FaceID;
}

void Handset::pressPowerAndHome()
{
    if (!hasHomeButton()) {
        // Without a Home key the combination is only a power press.
        pressPower();
        return;
    }
    const bool power = !m_keys->isBroken("power");
    const bool home = !m_keys->isBroken("home");
    // Both working keys give a screenshot; one working key acts alone; none does nothing.
    if (power && home)
        takeScreenshot();
    else if (power)
        pressPower();
    else if (home)
        pressHome();
}

void Handset::pressPowerAndVolumeUp()
{
    const bool power = !m_keys->isBroken("power");
    const bool up = !m_keys->isBroken("volumeUp");
    // Only a phone without a Home key, with both keys working, takes the screenshot. Otherwise
    // volume up is pressed first, then power.
    if (!hasHomeButton() && power && up) {
        takeScreenshot();
        return;
    }
    pressVolumeUp();
    pressPower();
}

void Handset::lockChanged(bool locked)
{
    // Posted to the NotifyCenter before any lifecycle step or lock-state event.
    NotifyCenter::shared().post(kLockStateNotifyName, locked ? 1 : 0);
    if (locked) {
        // The phone locks over the application: it resigns, hears the lock state, goes to the background.
        m_application->lockedOver();
        postLifecycleStep(ApplicationEvent::WillResignActive);
        m_keys->announceLockState(true);
        postLifecycleStep(ApplicationEvent::DidEnterBackground);
    } else {
        // resume is read before the unlock is announced; only when it is true does the application
        // come back to the foreground.
        bool resume = m_application->unlockedResumes();
        m_keys->announceLockState(false);
        if (resume)
            enterForeground();
    }
}

void Handset::pressHome()
{
    if (!hasHomeButton() || m_keys->isBroken("home"))
        return;
    // pressHome answers true when the press leaves the application; otherwise the press brings it
    // back.
    if (m_application->pressHome())
        enterBackground();
    else
        enterForeground();
}

// ---- Permissions ----

void Handset::setPermissionStatus(PermissionKind kind, int status)
{
    // Indexed by the enum's value, so this order must match PermissionKind: microphone, camera,
    // location, bluetooth, localNetwork.
    const char* names[] = {"microphone", "camera", "location", "bluetooth", "localNetwork"};
    applyOrLog(*this, nlohmann::json{{"permissions", {{names[static_cast<int>(kind)], {{"status", status}}}}}});
}

bool Handset::localNetworkAllows(std::string_view address)
{
    // Addresses outside the local network pass without any prompt.
    if (!isLocalNetworkAddress(address))
        return true;
    auto answer = m_permissions->ask(PermissionKind::LocalNetwork);
    // A held prompt blocks every packet until answerPrompt. Only the call that raised the prompt
    // makes the application resign.
    if (answer.held) {
        if (answer.prompted)
            resignActive(); // until answerPrompt
        return false;
    }
    // An answered prompt both resigns and becomes active; both steps are posted.
    if (answer.prompted) {
        // The system's alert covers the application while the operator answers.
        resignActive();
        becomeActive();
    }
    return answer.status == kPermissionAuthorized;
}

bool Handset::answerPrompt(PermissionKind kind, bool granted)
{
    // nullopt when no held prompt of this kind is up: nothing is announced and the application
    // stays as it is.
    auto settled = m_permissions->settle(kind, granted);
    if (!settled)
        return false;
    if (kind == PermissionKind::Location)
        m_location->announceAuthorization(settled->status);
    // For location, only kLocationAuthorizedAlways or above counts as allowed; other kinds need
    // kPermissionAuthorized.
    const bool allowed = kind == PermissionKind::Location ? settled->status >= kLocationAuthorizedAlways
                                                          : settled->status == kPermissionAuthorized;
    // Every waiting completion gets its own global-queue task; empty ones are skipped.
    for (auto& completion : settled->completions)
        if (completion)
            DispatchQueue::global().async([allowed, completion = std::move(completion)] { completion(allowed); });
    // Matches the resign made when the held prompt was raised.
    becomeActive();
    return true;
}

void Handset::requestAccess(PermissionKind kind, std::function<void(bool)> completion)
{
    if (kind == PermissionKind::Location) {
        // A location prompt already held only queues this completion; answerPrompt delivers it.
        if (m_permissions->isHeld(kind)) {
            m_permissions->ask(kind, std::move(completion));
            return;
        }
        requestLocationWhenInUseAuthorization();
        if (m_permissions->isHeld(kind)) {
            // The prompt just raised waits; its answer reaches this completion too.
            m_permissions->ask(kind, std::move(completion));
            return;
        }
        if (completion) {
            // Decided from the status after the request. For example, a when-in-use answer below
            // kLocationAuthorizedAlways gives false.
            bool granted = locationAuthorization() >= kLocationAuthorizedAlways;
            DispatchQueue::global().async([granted, completion = std::move(completion)] { completion(granted); });
        }
        return;
    }
    // completion is not moved here, because the immediate answer below still calls it.
    auto answer = m_permissions->ask(kind, completion);
    if (answer.held) {
        // Only the call that raised the held prompt makes the application resign; the completion
        // waits for answerPrompt.
        if (answer.prompted)
            resignActive();
        return;
    }
    bool granted = answer.status == kPermissionAuthorized;
    // Resign, the completion's global-queue task and become-active follow in this order when a
    // prompt was shown.
    if (answer.prompted)
        resignActive();
    if (completion)
        DispatchQueue::global().async([granted, completion = std::move(completion)] { completion(granted); });
    if (answer.prompted)
        becomeActive();
}

} // namespace host::device
