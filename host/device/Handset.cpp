#include "host/device/Handset.h"

#include "host/device/BluetoothCentral.h"
#include "host/device/NfcTagReaderSession.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Timer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>

namespace host::device {

struct Handset::LocationListener {
    std::function<void(const Location&)> onFix;
    std::function<void(int)> onFailure;
};

struct Handset::HeadingListener {
    std::function<void(const Heading&)> onHeading;
};

struct Handset::MotionListener {
    MotionSensor sensor;
    std::function<void(const Vector3&)> handler;
    std::unique_ptr<Timer> timer;
};

namespace {

constexpr double kVolumeStep = 1.0 / 16.0;

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The scheme of a URL text, lower-cased; empty when there is none.
std::string schemeOf(std::string_view url)
{
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    return lowerCase(url.substr(0, colon));
}

std::string_view notificationName(ApplicationEvent event)
{
    switch (event) {
    case ApplicationEvent::WillResignActive: return kApplicationWillResignActiveNotification;
    case ApplicationEvent::DidEnterBackground: return kApplicationDidEnterBackgroundNotification;
    case ApplicationEvent::WillEnterForeground: return kApplicationWillEnterForegroundNotification;
    case ApplicationEvent::DidBecomeActive: return kApplicationDidBecomeActiveNotification;
    case ApplicationEvent::WillTerminate: return kApplicationWillTerminateNotification;
    }
    return {};
}

bool isLoopbackAddress(std::string_view address)
{
    return address.starts_with("127.") || address == "::1";
}

bool isAddressLiteral(const std::string& text)
{
    in_addr a4{};
    in6_addr a6{};
    return inet_pton(AF_INET, text.c_str(), &a4) == 1 || inet_pton(AF_INET6, text.c_str(), &a6) == 1;
}

// The setters take values as a profile fragment would; one out of range is refused loudly.
void applyOrLog(Handset& handset, const nlohmann::json& patch)
{
    auto applied = handset.apply(patch);
    if (!applied)
        LOG_ERROR("handset: change refused: {}", applied.error().reason);
}

HandsetProfile loadDefaultProfile()
{
    auto loaded = HandsetProfile::load(defaultProfilePath());
    if (!loaded) {
        LOG_ERROR("handset profile not loaded, using a bare phone: {}", loaded.error().reason);
        return HandsetProfile{};
    }
    return std::move(loaded.value());
}

} // namespace

Handset::Handset(HandsetProfile profile) : m_state(std::move(profile))
{
    m_bluetoothRadio = m_state.bluetooth.empty() ? kBluetoothStateUnknown : m_state.bluetooth.back().state;
}

Handset::Handset(AppEnvironment&) : Handset(loadDefaultProfile()) {}

Handset::~Handset() = default;

Handset& Handset::current() { return AppEnvironment::current().singleton<Handset>(); }

std::shared_ptr<Handset> Handset::currentPtr() { return AppEnvironment::current().singletonPtr<Handset>(); }

ErrorOr<std::shared_ptr<Handset>> Handset::installProfile(const std::filesystem::path& path)
{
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
    env.resetSingleton<Handset>();
    env.singleton<Handset>([&] { return std::make_shared<Handset>(std::move(profile)); });
    return env.singletonPtr<Handset>();
}

template <class F>
void Handset::postMain(F&& f)
{
    std::weak_ptr<Handset> weak = weak_from_this();
    DispatchQueue::main().async([weak, f = std::forward<F>(f)]() mutable {
        if (auto self = weak.lock())
            f(*self);
    });
}

HandsetProfile Handset::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

ErrorOr<void> Handset::apply(std::string_view jsonText)
{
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
        std::lock_guard lock(m_mutex);
        after = m_state;
        auto applied = after.overlay(patch);
        if (!applied)
            return applied;
        before = m_state;
        applyLocked(after);
    }
    announceChanges(before, after);
    return {};
}

void Handset::applyLocked(HandsetProfile next)
{
    // Switching monitoring off when the new profile lacks the sensor, as the platform would.
    if (!next.sensors.proximity) {
        m_proximityMonitoring = false;
        m_proximityNear = false;
    }
    if (next.bluetooth != m_state.bluetooth && !next.bluetooth.empty())
        m_bluetoothRadio = next.bluetooth.back().state;
    m_state = std::move(next);
}

void Handset::announceChanges(const HandsetProfile& before, const HandsetProfile& after)
{
    if (before.battery.state != after.battery.state || before.battery.level != after.battery.level) {
        // Re-announce through the setter's path so that monitoring decides.
        bool stateChanged = before.battery.state != after.battery.state;
        bool levelChanged = before.battery.level != after.battery.level;
        postMain([stateChanged, levelChanged](Handset& self) {
            if (!self.batteryMonitoringEnabled())
                return;
            auto& center = NotificationCenter::defaultCenter();
            if (stateChanged)
                center.post(kDeviceBatteryStateDidChangeNotification);
            if (levelChanged)
                center.post(kDeviceBatteryLevelDidChangeNotification);
        });
    }
    if (before.network.reachability != after.network.reachability) {
        int status = after.network.reachability;
        postMain([status](Handset& self) { self.m_reachability.sendNext(status); });
    }
    if (before.keys.outputVolume != after.keys.outputVolume) {
        double volume = after.keys.outputVolume;
        postMain([volume](Handset& self) { self.m_outputVolume.sendNext(volume); });
    }
    if (before.keys.muted != after.keys.muted) {
        bool muted = after.keys.muted;
        postMain([muted](Handset& self) { self.m_muteSwitch.sendNext(muted); });
    }
    if (before.keys.locked != after.keys.locked) {
        // The state is already in place; announce it as setLocked would.
        bool locked = after.keys.locked;
        {
            std::lock_guard lock(m_mutex);
            m_state.keys.locked = !locked;
        }
        setLocked(locked);
    }
    if (before.permissions.location.status != after.permissions.location.status) {
        int status = after.permissions.location.status;
        postMain([status](Handset& self) { self.m_locationAuthorization.sendNext(status); });
    }
    if (before.bluetooth != after.bluetooth && !after.bluetooth.empty())
        setBluetoothState(after.bluetooth.back().state);
}

// ---- Identity and system ----

Identity Handset::identity() const
{
    std::lock_guard lock(m_mutex);
    return m_state.identity;
}

std::string Handset::modelIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_state.identity.modelIdentifier;
}

std::string Handset::systemVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_state.identity.systemVersion;
}

Idiom Handset::idiom() const
{
    std::lock_guard lock(m_mutex);
    return m_state.identity.idiom;
}

std::uint64_t Handset::physicalMemory() const
{
    std::lock_guard lock(m_mutex);
    return m_state.physicalMemory;
}

std::optional<std::string> Handset::sysctlString(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    if (name == "hw.machine")
        return m_state.identity.modelIdentifier;
    auto it = m_state.sysctl.find(name);
    if (it == m_state.sysctl.end() || !it->second.is_string())
        return std::nullopt;
    return it->second.get<std::string>();
}

std::optional<std::int64_t> Handset::sysctlInteger(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    if (name == "hw.memsize")
        return static_cast<std::int64_t>(m_state.physicalMemory);
    auto it = m_state.sysctl.find(name);
    if (it == m_state.sysctl.end())
        return std::nullopt;
    if (it->second.is_number_integer())
        return it->second.get<std::int64_t>();
    if (it->second.is_number_unsigned())
        return static_cast<std::int64_t>(it->second.get<std::uint64_t>());
    return std::nullopt;
}

std::optional<FileSystemStats> Handset::statfs(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    const FileSystemStats* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [mount, stats] : m_state.fileSystems) {
        bool contains = mount == "/" ? path.starts_with("/")
                                     : (path == mount || (path.starts_with(mount) && path.size() > mount.size() &&
                                                          path[mount.size()] == '/'));
        if (contains && (best == nullptr || mount.size() > bestLength)) {
            best = &stats;
            bestLength = mount.size();
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

bool Handset::deviceRespondsToSelector(std::string_view selector) const
{
    std::lock_guard lock(m_mutex);
    if (selector == "deviceInfoForKey:")
        return m_state.deviceInfo.respondsToPublicName;
    if (selector == "_deviceInfoForKey:")
        return m_state.deviceInfo.respondsToPrivateName;
    return false;
}

std::optional<nlohmann::json> Handset::deviceInfoValue(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    if (!m_state.deviceInfo.respondsToPublicName && !m_state.deviceInfo.respondsToPrivateName)
        return std::nullopt;
    auto it = m_state.deviceInfo.values.find(key);
    if (it == m_state.deviceInfo.values.end())
        return std::nullopt;
    return it->second;
}

std::shared_ptr<const RegistryEntry> Handset::registryRoot() const
{
    std::lock_guard lock(m_mutex);
    return m_state.registry;
}

bool Handset::gestaltLibraryAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_state.gestalt.has_value();
}

std::optional<nlohmann::json> Handset::gestaltAnswer(std::string_view question) const
{
    std::lock_guard lock(m_mutex);
    if (!m_state.gestalt)
        return std::nullopt;
    auto it = m_state.gestalt->find(question);
    if (it == m_state.gestalt->end())
        return std::nullopt;
    return it->second;
}

std::optional<GlContextInfo> Handset::createGlContext(int apiVersion) const
{
    std::lock_guard lock(m_mutex);
    if (!m_state.graphics)
        return std::nullopt;
    const auto& versions = m_state.graphics->apiVersions;
    if (std::find(versions.begin(), versions.end(), apiVersion) == versions.end())
        return std::nullopt;
    return GlContextInfo{apiVersion, m_state.graphics->renderer, m_state.graphics->vendor};
}

std::vector<std::string> Handset::fontNames() const
{
    std::lock_guard lock(m_mutex);
    return m_state.fonts;
}

std::vector<Camera> Handset::cameras() const
{
    std::lock_guard lock(m_mutex);
    return m_state.cameras;
}

bool Handset::audioInputAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_state.audio.inputAvailable;
}

std::vector<std::string> Handset::audioOutputPorts() const
{
    std::lock_guard lock(m_mutex);
    return m_state.audio.outputs;
}

bool Handset::audioSessionFails() const
{
    std::lock_guard lock(m_mutex);
    return m_state.audio.sessionFails;
}

// ---- Screen ----

Screen Handset::screen() const
{
    std::lock_guard lock(m_mutex);
    return m_state.screen;
}

Size Handset::screenPoints() const
{
    std::lock_guard lock(m_mutex);
    return m_state.screen.points;
}

double Handset::screenScale() const
{
    std::lock_guard lock(m_mutex);
    return m_state.screen.scale;
}

Size Handset::screenNativePixels() const
{
    std::lock_guard lock(m_mutex);
    return m_state.screen.nativePixels;
}

double Handset::brightness() const
{
    std::lock_guard lock(m_mutex);
    return m_state.screen.brightness;
}

void Handset::setBrightness(double value)
{
    if (std::isnan(value))
        value = 0;
    value = std::clamp(value, 0.0, 1.0);
    std::lock_guard lock(m_mutex);
    m_state.screen.brightness = value;
    m_brightnessHistory.push_back(value);
}

std::vector<double> Handset::brightnessHistory() const
{
    std::lock_guard lock(m_mutex);
    return m_brightnessHistory;
}

// ---- Application ----

ApplicationState Handset::applicationState() const
{
    std::lock_guard lock(m_mutex);
    return m_applicationState;
}

void Handset::postLifecycleStep(ApplicationEvent event)
{
    postMain([event](Handset& self) { self.deliverLifecycle(event); });
}

void Handset::deliverLifecycle(ApplicationEvent event)
{
    {
        std::lock_guard lock(m_mutex);
        ApplicationState& state = m_applicationState;
        switch (event) {
        case ApplicationEvent::WillResignActive:
            if (state != ApplicationState::Active)
                return;
            state = ApplicationState::Inactive;
            break;
        case ApplicationEvent::DidEnterBackground:
            if (state != ApplicationState::Inactive)
                return;
            state = ApplicationState::Background;
            m_torchOn = false;
            break;
        case ApplicationEvent::WillEnterForeground:
            if (state != ApplicationState::Background)
                return;
            state = ApplicationState::Inactive;
            break;
        case ApplicationEvent::DidBecomeActive:
            if (state != ApplicationState::Inactive)
                return;
            state = ApplicationState::Active;
            break;
        case ApplicationEvent::WillTerminate:
            break;
        }
    }
    // The delegate first, then the observers, as the platform does.
    m_applicationEvents.sendNext(event);
    NotificationCenter::defaultCenter().post(notificationName(event));
}

void Handset::resignActive() { postLifecycleStep(ApplicationEvent::WillResignActive); }

void Handset::becomeActive() { postLifecycleStep(ApplicationEvent::DidBecomeActive); }

void Handset::enterBackground()
{
    postLifecycleStep(ApplicationEvent::WillResignActive);
    postLifecycleStep(ApplicationEvent::DidEnterBackground);
}

void Handset::enterForeground()
{
    postLifecycleStep(ApplicationEvent::WillEnterForeground);
    postLifecycleStep(ApplicationEvent::DidBecomeActive);
}

void Handset::terminate() { postLifecycleStep(ApplicationEvent::WillTerminate); }

bool Handset::idleTimerDisabled() const
{
    std::lock_guard lock(m_mutex);
    return m_idleTimerDisabled;
}

void Handset::setIdleTimerDisabled(bool disabled)
{
    std::lock_guard lock(m_mutex);
    m_idleTimerDisabled = disabled;
}

bool Handset::canOpenURL(std::string_view url)
{
    std::string scheme = schemeOf(url);
    std::lock_guard lock(m_mutex);
    m_canOpenQueries.emplace_back(url);
    if (scheme.empty())
        return false;
    for (const auto& s : m_state.openableSchemes)
        if (lowerCase(s) == scheme)
            return true;
    return false;
}

bool Handset::openURL(std::string_view url)
{
    std::string scheme = schemeOf(url);
    {
        std::lock_guard lock(m_mutex);
        m_openedURLs.emplace_back(url);
        bool openable = false;
        for (const auto& s : m_state.openableSchemes)
            if (!scheme.empty() && lowerCase(s) == scheme)
                openable = true;
        if (!openable)
            return false;
        if (scheme == "tel" || scheme == "telprompt") {
            std::string_view number = url.substr(scheme.size() + 1);
            while (number.starts_with("/"))
                number.remove_prefix(1);
            m_dialled.emplace_back(number);
        }
    }
    if (scheme == "tel" || scheme == "telprompt")
        resignActive(); // the call screen covers the application until endCall()
    else if (url == kOpenSettingsURLString || scheme == "prefs" || scheme == "app-prefs" || scheme == "app-settings")
        enterBackground(); // the settings application comes to the front until returnFromSettings()
    return true;
}

std::vector<std::string> Handset::openedURLs() const
{
    std::lock_guard lock(m_mutex);
    return m_openedURLs;
}

std::vector<std::string> Handset::canOpenQueries() const
{
    std::lock_guard lock(m_mutex);
    return m_canOpenQueries;
}

std::vector<std::string> Handset::dialledNumbers() const
{
    std::lock_guard lock(m_mutex);
    return m_dialled;
}

unsigned Handset::beginBackgroundTask(std::string name, std::function<void()> expiry)
{
    std::lock_guard lock(m_mutex);
    unsigned id = m_nextTaskId++;
    m_backgroundTasks.push_back(BackgroundTask{id, std::move(name), std::move(expiry)});
    return id;
}

void Handset::endBackgroundTask(unsigned id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_backgroundTasks, [id](const BackgroundTask& t) { return t.id == id; });
}

std::vector<unsigned> Handset::backgroundTasks() const
{
    std::lock_guard lock(m_mutex);
    std::vector<unsigned> ids;
    for (const auto& t : m_backgroundTasks)
        ids.push_back(t.id);
    return ids;
}

void Handset::expireBackgroundTasks()
{
    postMain([](Handset& self) {
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard lock(self.m_mutex);
            for (const auto& t : self.m_backgroundTasks)
                if (t.expiry)
                    handlers.push_back(t.expiry);
        }
        for (auto& h : handlers)
            h();
    });
}

std::optional<std::string> Handset::pasteboardString() const
{
    std::lock_guard lock(m_mutex);
    return m_state.pasteboard;
}

void Handset::setPasteboardString(std::optional<std::string> text)
{
    std::lock_guard lock(m_mutex);
    m_state.pasteboard = std::move(text);
}

// ---- Battery ----

bool Handset::batteryMonitoringEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_batteryMonitoring;
}

void Handset::setBatteryMonitoringEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_batteryMonitoring = enabled;
}

BatteryState Handset::batteryState() const
{
    std::lock_guard lock(m_mutex);
    return m_batteryMonitoring ? m_state.battery.state : BatteryState::Unknown;
}

double Handset::batteryLevel() const
{
    std::lock_guard lock(m_mutex);
    return m_batteryMonitoring ? m_state.battery.level : -1.0;
}

void Handset::setBattery(BatteryState state, double level)
{
    if (std::isnan(level))
        level = 0;
    nlohmann::json patch = {{"battery", {{"state", static_cast<int>(state)}, {"level", std::clamp(level, 0.0, 1.0)}}}};
    applyOrLog(*this, patch);
}

void Handset::plugCharger()
{
    double level = batteryLevelRaw();
    setBattery(level >= 1.0 ? BatteryState::Full : BatteryState::Charging, level);
}

void Handset::unplugCharger() { setBattery(BatteryState::Unplugged, batteryLevelRaw()); }

double Handset::batteryLevelRaw() const
{
    std::lock_guard lock(m_mutex);
    return m_state.battery.level;
}

// ---- Sensors ----

bool Handset::sensorAvailable(MotionSensor sensor) const
{
    std::lock_guard lock(m_mutex);
    switch (sensor) {
    case MotionSensor::Accelerometer: return m_state.sensors.accelerometer;
    case MotionSensor::Gyroscope: return m_state.sensors.gyroscope;
    case MotionSensor::Magnetometer: return m_state.sensors.magnetometer;
    }
    return false;
}

bool Handset::deviceMotionAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_state.sensors.deviceMotion;
}

bool Handset::stepCountingAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_state.sensors.stepCounting;
}

bool Handset::headingAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_state.sensors.heading;
}

bool Handset::ambientLightSensor() const
{
    std::lock_guard lock(m_mutex);
    return m_state.sensors.ambientLight;
}

Vector3 Handset::motionValue(MotionSensor sensor) const
{
    std::lock_guard lock(m_mutex);
    switch (sensor) {
    case MotionSensor::Accelerometer: return m_state.sensors.acceleration;
    case MotionSensor::Gyroscope: return m_state.sensors.rotationRate;
    case MotionSensor::Magnetometer: return m_state.sensors.magneticField;
    }
    return {};
}

void Handset::setMotionValue(MotionSensor sensor, Vector3 value)
{
    std::lock_guard lock(m_mutex);
    switch (sensor) {
    case MotionSensor::Accelerometer: m_state.sensors.acceleration = value; break;
    case MotionSensor::Gyroscope: m_state.sensors.rotationRate = value; break;
    case MotionSensor::Magnetometer: m_state.sensors.magneticField = value; break;
    }
}

Disposable Handset::startMotionUpdates(MotionSensor sensor, Seconds interval, std::function<void(const Vector3&)> handler)
{
    if (!sensorAvailable(sensor) || !handler)
        return Disposable();
    if (interval <= Seconds(0))
        interval = Seconds(0.01);
    auto listener = std::make_shared<MotionListener>();
    listener->sensor = sensor;
    listener->handler = std::move(handler);
    std::weak_ptr<Handset> weakSelf = weak_from_this();
    std::weak_ptr<MotionListener> weakListener = listener;
    listener->timer = Timer::scheduled(
        interval, true,
        [weakSelf, weakListener](Timer&) {
            auto self = weakSelf.lock();
            auto l = weakListener.lock();
            if (self && l)
                l->handler(self->motionValue(l->sensor));
        },
        &RunLoop::main());
    {
        std::lock_guard lock(m_mutex);
        m_motionListeners.push_back(listener);
    }
    return Disposable([weakSelf, weakListener] {
        auto l = weakListener.lock();
        if (!l)
            return;
        l->timer->invalidate();
        if (auto self = weakSelf.lock()) {
            std::lock_guard lock(self->m_mutex);
            std::erase(self->m_motionListeners, l);
        }
    });
}

void Handset::shake()
{
    postMain([](Handset& self) { self.m_shakes.sendNext(true); });
}

bool Handset::proximityMonitoringEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_proximityMonitoring;
}

void Handset::setProximityMonitoringEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_proximityMonitoring = enabled && m_state.sensors.proximity;
    if (!m_proximityMonitoring)
        m_proximityNear = false;
}

bool Handset::proximityState() const
{
    std::lock_guard lock(m_mutex);
    return m_proximityMonitoring && m_proximityNear;
}

void Handset::setProximityNear(bool near)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_proximityMonitoring || m_proximityNear == near)
            return;
        m_proximityNear = near;
    }
    postMain([](Handset&) { NotificationCenter::defaultCenter().post(kDeviceProximityStateDidChangeNotification); });
}

// ---- Location ----

bool Handset::locationServicesEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_state.location.servicesEnabled;
}

int Handset::locationAuthorization() const
{
    std::lock_guard lock(m_mutex);
    return m_state.permissions.location.status;
}

void Handset::requestLocationWhenInUseAuthorization()
{
    int status = 0;
    {
        std::lock_guard lock(m_mutex);
        auto& script = m_state.permissions.location;
        if (script.status != kPermissionNotDetermined)
            return;
        ++m_prompts[static_cast<int>(PermissionKind::Location)];
        script.status = script.answer;
        status = script.status;
    }
    // The system's prompt covers the application while the operator answers.
    resignActive();
    postMain([status](Handset& self) { self.m_locationAuthorization.sendNext(status); });
    becomeActive();
}

void Handset::setLocationAuthorization(int status)
{
    applyOrLog(*this, nlohmann::json{{"permissions", {{"location", {{"status", status}}}}}});
}

Disposable Handset::startLocationUpdates(std::function<void(const Location&)> onFix, std::function<void(int)> onFailure)
{
    auto listener = std::make_shared<LocationListener>(LocationListener{std::move(onFix), std::move(onFailure)});
    std::optional<Location> fix;
    Seconds delay{0};
    bool denied = false;
    {
        std::lock_guard lock(m_mutex);
        m_locationListeners.push_back(listener);
        int status = m_state.permissions.location.status;
        denied = !m_state.location.servicesEnabled ||
                 (status != kLocationAuthorizedAlways && status != kLocationAuthorizedWhenInUse);
        fix = m_state.location.fix;
        delay = m_state.location.fixDelay;
    }
    std::weak_ptr<LocationListener> weakListener = listener;
    std::weak_ptr<Handset> weakSelf = weak_from_this();
    if (denied) {
        postMain([weakListener](Handset&) {
            if (auto l = weakListener.lock(); l && l->onFailure)
                l->onFailure(kLocationErrorDenied);
        });
    } else if (fix) {
        DispatchQueue::main().after(delay, [weakListener, weakSelf, fix = *fix] {
            if (!weakSelf.lock())
                return;
            if (auto l = weakListener.lock(); l && l->onFix)
                l->onFix(fix);
        });
    }
    return Disposable([weakSelf, weakListener] {
        auto self = weakSelf.lock();
        auto l = weakListener.lock();
        if (self && l) {
            std::lock_guard lock(self->m_mutex);
            std::erase(self->m_locationListeners, l);
        }
    });
}

Disposable Handset::startHeadingUpdates(std::function<void(const Heading&)> onHeading)
{
    auto listener = std::make_shared<HeadingListener>(HeadingListener{std::move(onHeading)});
    std::optional<Heading> heading;
    Seconds delay{0};
    {
        std::lock_guard lock(m_mutex);
        if (!m_state.sensors.heading)
            return Disposable();
        m_headingListeners.push_back(listener);
        heading = m_state.location.heading;
        delay = m_state.location.headingDelay;
    }
    std::weak_ptr<HeadingListener> weakListener = listener;
    std::weak_ptr<Handset> weakSelf = weak_from_this();
    if (heading) {
        DispatchQueue::main().after(delay, [weakListener, weakSelf, heading = *heading] {
            if (!weakSelf.lock())
                return;
            if (auto l = weakListener.lock(); l && l->onHeading)
                l->onHeading(heading);
        });
    }
    return Disposable([weakSelf, weakListener] {
        auto self = weakSelf.lock();
        auto l = weakListener.lock();
        if (self && l) {
            std::lock_guard lock(self->m_mutex);
            std::erase(self->m_headingListeners, l);
        }
    });
}

void Handset::injectLocation(const Location& fix)
{
    postMain([fix](Handset& self) { self.deliverFix(fix); });
}

void Handset::injectLocationFailure(int errorCode)
{
    postMain([errorCode](Handset& self) { self.deliverFailure(errorCode); });
}

void Handset::injectHeading(const Heading& heading)
{
    postMain([heading](Handset& self) { self.deliverHeading(heading); });
}

void Handset::deliverFix(const Location& fix)
{
    std::vector<std::shared_ptr<LocationListener>> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners = m_locationListeners;
    }
    for (auto& l : listeners)
        if (l->onFix)
            l->onFix(fix);
}

void Handset::deliverFailure(int code)
{
    std::vector<std::shared_ptr<LocationListener>> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners = m_locationListeners;
    }
    for (auto& l : listeners)
        if (l->onFailure)
            l->onFailure(code);
}

void Handset::deliverHeading(const Heading& heading)
{
    std::vector<std::shared_ptr<HeadingListener>> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners = m_headingListeners;
    }
    for (auto& l : listeners)
        if (l->onHeading)
            l->onHeading(heading);
}

// ---- Bluetooth ----

std::shared_ptr<BluetoothCentral> Handset::makeBluetoothCentral(std::function<void(int)> onStateChange)
{
    auto central = std::shared_ptr<BluetoothCentral>(new BluetoothCentral(weak_from_this(), std::move(onStateChange)));
    std::vector<BluetoothStep> script;
    bool prompted = false;
    bool allowed = true;
    {
        std::lock_guard lock(m_mutex);
        auto& permission = m_state.permissions.bluetooth;
        if (permission.status == kPermissionNotDetermined) {
            ++m_prompts[static_cast<int>(PermissionKind::Bluetooth)];
            permission.status = permission.answer;
            prompted = true;
        }
        allowed = permission.status == kPermissionAuthorized;
        script = m_state.bluetooth;
        m_centrals.push_back(central.get());
    }
    if (prompted)
        resignActive();
    if (!allowed) {
        // Without the permission the central learns only that it is not authorised.
        Seconds after = script.empty() ? Seconds(0) : script.front().after;
        script = {BluetoothStep{after, 3}};
    }
    std::weak_ptr<BluetoothCentral> weakCentral = central;
    central->m_scriptedIn = AppEnvironment::currentOrNull();
    for (std::size_t i = 0; i < script.size(); ++i) {
        bool last = i + 1 == script.size();
        int state = script[i].state;
        std::weak_ptr<Handset> weakSelf = weak_from_this();
        central->m_scripted.push_back(DispatchQueue::main().after(script[i].after, [weakCentral, weakSelf, state, last, allowed] {
            auto c = weakCentral.lock();
            auto self = weakSelf.lock();
            if (!c || !self)
                return;
            // The last scripted report tells the radio's state as it is by then.
            c->report(last && allowed ? self->bluetoothState() : state);
        }));
    }
    if (prompted)
        becomeActive();
    return central;
}

int Handset::bluetoothState() const
{
    std::lock_guard lock(m_mutex);
    return m_bluetoothRadio;
}

void Handset::setBluetoothState(int state)
{
    state = std::clamp(state, 0, 5);
    {
        std::lock_guard lock(m_mutex);
        m_bluetoothRadio = state;
    }
    postMain([state](Handset& self) {
        std::vector<BluetoothCentral*> centrals;
        {
            std::lock_guard lock(self.m_mutex);
            if (self.m_state.permissions.bluetooth.status != kPermissionAuthorized)
                return;
            centrals = self.m_centrals;
        }
        for (auto* central : centrals) {
            // One central's handler may drop another: only those still registered are told.
            std::unique_lock lock(self.m_mutex);
            bool live = std::find(self.m_centrals.begin(), self.m_centrals.end(), central) != self.m_centrals.end();
            lock.unlock();
            if (live && central->state() != state)
                central->report(state);
        }
    });
}

int Handset::bluetoothAuthorization() const
{
    std::lock_guard lock(m_mutex);
    return m_state.permissions.bluetooth.status;
}

void Handset::centralGone(BluetoothCentral* central)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_centrals, central);
}

// ---- Wi-Fi and network ----

std::vector<std::string> Handset::wifiSupportedInterfaces() const
{
    std::lock_guard lock(m_mutex);
    return m_state.wifi.supportedInterfaces;
}

std::optional<std::string> Handset::wifiSSID() const
{
    std::lock_guard lock(m_mutex);
    return m_state.wifi.ssid;
}

std::optional<std::string> Handset::wifiBSSID() const
{
    std::lock_guard lock(m_mutex);
    return m_state.wifi.bssid;
}

void Handset::setWifiNetwork(std::optional<std::string> ssid, std::optional<std::string> bssid)
{
    std::lock_guard lock(m_mutex);
    m_state.wifi.ssid = std::move(ssid);
    m_state.wifi.bssid = std::move(bssid);
}

void Handset::joinWifi(std::string ssid, std::string passphrase, std::function<void(int)> completion)
{
    WifiJoinOutcome outcome;
    {
        std::lock_guard lock(m_mutex);
        auto& join = m_state.wifi.join;
        auto it = join.contains(ssid) ? join.find(ssid) : join.find(std::string_view("*"));
        if (it != join.end()) {
            std::size_t& cursor = m_joinCursor[it->first];
            outcome = it->second[std::min(cursor, it->second.size() - 1)];
            ++cursor;
        }
        m_joins.push_back(WifiJoinRequest{ssid, passphrase, outcome.code});
    }
    postMain([ssid = std::move(ssid), outcome, completion = std::move(completion)](Handset& self) {
        if (outcome.connects) {
            std::lock_guard lock(self.m_mutex);
            if (self.m_state.wifi.ssid != ssid) {
                self.m_state.wifi.ssid = ssid;
                self.m_state.wifi.bssid.reset();
            }
        }
        if (completion)
            completion(outcome.code);
    });
}

std::vector<WifiJoinRequest> Handset::wifiJoinRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_joins;
}

std::vector<NetworkInterface> Handset::networkInterfaces() const
{
    std::lock_guard lock(m_mutex);
    return m_state.network.interfaces;
}

void Handset::setNetworkInterfaces(std::vector<NetworkInterface> interfaces)
{
    std::lock_guard lock(m_mutex);
    m_state.network.interfaces = std::move(interfaces);
}

RouteLookup Handset::defaultRoute() const
{
    std::lock_guard lock(m_mutex);
    if (!m_state.network.routingTableReadable)
        return RouteLookup{false, std::nullopt};
    return RouteLookup{true, m_state.network.gateway};
}

int Handset::reachability() const
{
    std::lock_guard lock(m_mutex);
    return m_state.network.reachability;
}

void Handset::setReachability(int status)
{
    applyOrLog(*this, nlohmann::json{{"network", {{"reachability", std::clamp(status, -1, 2)}}}});
}

std::optional<std::string> Handset::resolveHost(std::string_view host) const
{
    std::string name(host);
    if (isAddressLiteral(name))
        return name;
    if (lowerCase(name) == "localhost")
        return std::string("127.0.0.1");
    std::lock_guard lock(m_mutex);
    auto it = m_state.network.icmp.hosts.find(name);
    if (it == m_state.network.icmp.hosts.end())
        return std::nullopt;
    return it->second;
}

bool Handset::hasRoute() const
{
    std::lock_guard lock(m_mutex);
    for (const auto& i : m_state.network.interfaces)
        if (i.up && !i.loopback && i.family != AddressFamily::Link && !i.address.empty())
            return true;
    return false;
}

bool Handset::echoAnswered(std::string_view address) const
{
    if (isLoopbackAddress(address))
        return true;
    if (!hasRoute())
        return false;
    std::lock_guard lock(m_mutex);
    for (const auto& i : m_state.network.interfaces)
        if (i.up && i.address == address)
            return true;
    if (m_state.network.icmp.gatewayAnswers && m_state.network.gateway == address)
        return true;
    const auto& answering = m_state.network.icmp.answering;
    return std::find(answering.begin(), answering.end(), address) != answering.end();
}

Seconds Handset::echoRoundTrip() const
{
    std::lock_guard lock(m_mutex);
    return m_state.network.icmp.roundTrip;
}

// ---- Cellular ----

std::optional<std::string> Handset::radioAccessTechnology() const
{
    std::lock_guard lock(m_mutex);
    return m_state.cellular.radioAccessTechnology;
}

std::optional<Carrier> Handset::subscriberCarrier() const
{
    std::lock_guard lock(m_mutex);
    return m_state.cellular.subscriberCarrier;
}

std::optional<std::map<std::string, Carrier, std::less<>>> Handset::serviceSubscriberCarriers() const
{
    std::lock_guard lock(m_mutex);
    return m_state.cellular.slots;
}

// ---- Biometrics ----

bool Handset::canCreateAuthenticationContext() const
{
    std::lock_guard lock(m_mutex);
    return m_state.biometrics.contextAvailable;
}

BiometryType Handset::biometryType() const
{
    std::lock_guard lock(m_mutex);
    return m_state.biometrics.type;
}

std::optional<int> Handset::canEvaluatePolicyError() const
{
    std::lock_guard lock(m_mutex);
    return m_state.biometrics.canEvaluateError;
}

void Handset::evaluatePolicy(std::string reason, std::function<void(bool, int)> completion)
{
    bool success = false;
    int code = 0;
    {
        std::lock_guard lock(m_mutex);
        m_evaluationReasons.push_back(std::move(reason));
        const auto& b = m_state.biometrics;
        if (!b.contextAvailable)
            code = -6;
        else if (b.canEvaluateError)
            code = *b.canEvaluateError;
        else if (b.evaluationError)
            code = *b.evaluationError;
        success = code == 0;
    }
    if (!completion)
        return;
    DispatchQueue::global().async([success, code, completion = std::move(completion)] { completion(success, code); });
}

std::vector<std::string> Handset::evaluationReasons() const
{
    std::lock_guard lock(m_mutex);
    return m_evaluationReasons;
}

// ---- Keys ----

double Handset::outputVolume() const
{
    std::lock_guard lock(m_mutex);
    return m_state.keys.outputVolume;
}

void Handset::setOutputVolume(double volume)
{
    if (std::isnan(volume))
        return;
    volume = std::clamp(volume, 0.0, 1.0);
    {
        std::lock_guard lock(m_mutex);
        if (m_state.keys.outputVolume == volume)
            return;
        m_state.keys.outputVolume = volume;
    }
    postMain([volume](Handset& self) { self.m_outputVolume.sendNext(volume); });
}

void Handset::pressVolumeUp() { setOutputVolume(std::min(1.0, outputVolume() + kVolumeStep)); }

void Handset::pressVolumeDown() { setOutputVolume(std::max(0.0, outputVolume() - kVolumeStep)); }

bool Handset::muteSwitchOn() const
{
    std::lock_guard lock(m_mutex);
    return m_state.keys.muted;
}

void Handset::setMuteSwitch(bool muted)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state.keys.muted == muted)
            return;
        m_state.keys.muted = muted;
    }
    postMain([muted](Handset& self) { self.m_muteSwitch.sendNext(muted); });
}

bool Handset::isLocked() const
{
    std::lock_guard lock(m_mutex);
    return m_state.keys.locked;
}

void Handset::setLocked(bool locked)
{
    bool resume = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_state.keys.locked == locked)
            return;
        m_state.keys.locked = locked;
        if (locked) {
            m_backgroundedByLock = m_applicationState != ApplicationState::Background;
        } else {
            resume = m_backgroundedByLock;
            m_backgroundedByLock = false;
        }
    }
    if (locked) {
        // The phone locks over the application: it resigns, hears the lock state, goes to the background.
        postLifecycleStep(ApplicationEvent::WillResignActive);
        postMain([](Handset& self) { self.m_lockState.sendNext(true); });
        postLifecycleStep(ApplicationEvent::DidEnterBackground);
    } else {
        postMain([](Handset& self) { self.m_lockState.sendNext(false); });
        if (resume)
            enterForeground();
    }
}

void Handset::pressHome()
{
    bool leave = false;
    {
        std::lock_guard lock(m_mutex);
        leave = !m_homeLeft;
        m_homeLeft = leave;
    }
    if (leave)
        enterBackground();
    else
        enterForeground();
}

void Handset::takeScreenshot()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_screenshots;
    }
    postMain([](Handset&) { NotificationCenter::defaultCenter().post(kApplicationUserDidTakeScreenshotNotification); });
}

int Handset::screenshotCount() const
{
    std::lock_guard lock(m_mutex);
    return m_screenshots;
}

// ---- Torch ----

namespace {
const Camera* defaultVideoDevice(const HandsetProfile& state)
{
    for (const auto& camera : state.cameras)
        if (camera.position == CameraPosition::Back)
            return &camera;
    return nullptr;
}
} // namespace

bool Handset::hasTorch() const
{
    std::lock_guard lock(m_mutex);
    const Camera* device = defaultVideoDevice(m_state);
    return device && device->torch;
}

bool Handset::lockForConfiguration()
{
    std::lock_guard lock(m_mutex);
    const Camera* device = defaultVideoDevice(m_state);
    if (!device || device->torchLockFails)
        return false;
    m_torchLocked = true;
    return true;
}

void Handset::unlockForConfiguration()
{
    std::lock_guard lock(m_mutex);
    m_torchLocked = false;
}

bool Handset::isLockedForConfiguration() const
{
    std::lock_guard lock(m_mutex);
    return m_torchLocked;
}

bool Handset::setTorchOn(bool on)
{
    std::lock_guard lock(m_mutex);
    const Camera* device = defaultVideoDevice(m_state);
    if (!device || !device->torch || !m_torchLocked)
        return false;
    m_torchOn = on;
    return true;
}

bool Handset::isTorchOn() const
{
    std::lock_guard lock(m_mutex);
    return m_torchOn;
}

// ---- System sounds ----

void Handset::playSystemSound(unsigned soundId, std::function<void()> completion)
{
    {
        std::lock_guard lock(m_mutex);
        m_playedSounds.push_back(soundId);
    }
    std::weak_ptr<Handset> weak = weak_from_this();
    DispatchQueue::main().after(Seconds(kSystemSoundDuration), [weak, soundId, completion = std::move(completion)] {
        if (completion) {
            completion();
            return;
        }
        auto self = weak.lock();
        if (!self)
            return;
        auto it = self->m_soundCompletions.find(soundId);
        if (it != self->m_soundCompletions.end()) {
            auto registered = it->second; // the completion may remove itself
            registered();
        }
    });
}

void Handset::addSystemSoundCompletion(unsigned soundId, std::function<void()> completion)
{
    m_soundCompletions[soundId] = std::move(completion);
}

void Handset::removeSystemSoundCompletion(unsigned soundId) { m_soundCompletions.erase(soundId); }

void Handset::disposeSystemSound(unsigned soundId) { removeSystemSoundCompletion(soundId); }

std::vector<unsigned> Handset::playedSystemSounds() const
{
    std::lock_guard lock(m_mutex);
    return m_playedSounds;
}

int Handset::vibrationCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count(m_playedSounds.begin(), m_playedSounds.end(), kSystemSoundVibrate));
}

// ---- NFC ----

bool Handset::nfcReadingAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_state.nfcReadingAvailable;
}

std::shared_ptr<NfcTagReaderSession> Handset::beginNfcSession(std::function<void(const std::vector<NfcTag>&)> onTags,
                                                              std::function<void(int)> onInvalidate)
{
    auto session = std::shared_ptr<NfcTagReaderSession>(
        new NfcTagReaderSession(weak_from_this(), std::move(onTags), std::move(onInvalidate)));
    bool available = nfcReadingAvailable();
    if (!available) {
        // The platform refuses a session on a phone without a reader: feature unsupported.
        std::weak_ptr<NfcTagReaderSession> weak = session;
        postMain([weak](Handset&) {
            if (auto s = weak.lock())
                s->end(1);
        });
        return session;
    }
    std::lock_guard lock(m_mutex);
    m_nfcSessions.push_back(session.get());
    return session;
}

void Handset::injectNfcTags(std::vector<NfcTag> tags)
{
    postMain([tags = std::move(tags)](Handset& self) {
        std::vector<NfcTagReaderSession*> sessions;
        {
            std::lock_guard lock(self.m_mutex);
            sessions = self.m_nfcSessions;
        }
        for (auto* s : sessions) {
            // A session ended by an earlier one's callback is gone from the list by now.
            std::unique_lock lock(self.m_mutex);
            bool live = std::find(self.m_nfcSessions.begin(), self.m_nfcSessions.end(), s) != self.m_nfcSessions.end();
            lock.unlock();
            if (live)
                s->deliverTags(tags);
        }
    });
}

void Handset::endNfcSessions(int errorCode)
{
    postMain([errorCode](Handset& self) {
        std::vector<NfcTagReaderSession*> sessions;
        {
            std::lock_guard lock(self.m_mutex);
            sessions = self.m_nfcSessions;
        }
        for (auto* s : sessions) {
            std::unique_lock lock(self.m_mutex);
            bool live = std::find(self.m_nfcSessions.begin(), self.m_nfcSessions.end(), s) != self.m_nfcSessions.end();
            lock.unlock();
            if (live)
                s->end(errorCode);
        }
    });
}

void Handset::sessionGone(NfcTagReaderSession* session)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_nfcSessions, session);
}

// ---- Permissions ----

int Handset::permissionStatus(PermissionKind kind) const
{
    std::lock_guard lock(m_mutex);
    switch (kind) {
    case PermissionKind::Microphone: return m_state.permissions.microphone.status;
    case PermissionKind::Camera: return m_state.permissions.camera.status;
    case PermissionKind::Location: return m_state.permissions.location.status;
    case PermissionKind::Bluetooth: return m_state.permissions.bluetooth.status;
    }
    return 0;
}

void Handset::setPermissionStatus(PermissionKind kind, int status)
{
    const char* names[] = {"microphone", "camera", "location", "bluetooth"};
    applyOrLog(*this, nlohmann::json{{"permissions", {{names[static_cast<int>(kind)], {{"status", status}}}}}});
}

void Handset::requestAccess(PermissionKind kind, std::function<void(bool)> completion)
{
    if (kind == PermissionKind::Location) {
        requestLocationWhenInUseAuthorization();
        if (completion) {
            bool granted = locationAuthorization() >= kLocationAuthorizedAlways;
            DispatchQueue::global().async([granted, completion = std::move(completion)] { completion(granted); });
        }
        return;
    }
    bool prompted = false;
    bool granted = false;
    {
        std::lock_guard lock(m_mutex);
        PermissionScript& script = kind == PermissionKind::Microphone ? m_state.permissions.microphone
                                   : kind == PermissionKind::Camera   ? m_state.permissions.camera
                                                                      : m_state.permissions.bluetooth;
        if (script.status == kPermissionNotDetermined) {
            ++m_prompts[static_cast<int>(kind)];
            script.status = script.answer;
            prompted = true;
        }
        granted = script.status == kPermissionAuthorized;
    }
    if (prompted)
        resignActive();
    if (completion)
        DispatchQueue::global().async([granted, completion = std::move(completion)] { completion(granted); });
    if (prompted)
        becomeActive();
}

int Handset::promptCount(PermissionKind kind) const
{
    std::lock_guard lock(m_mutex);
    return m_prompts[static_cast<int>(kind)];
}

// ---- Jailbreak traces ----

std::filesystem::path Handset::simulatedRoot()
{
    auto root = AppEnvironment::current().container().home() / "SimulatedRoot";
    Jailbreak traces;
    {
        std::lock_guard lock(m_mutex);
        if (m_rootMade)
            return root;
        m_rootMade = true;
        traces = m_state.jailbreak;
    }
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    auto inside = [&](const std::string& phonePath) { return root / std::filesystem::path(phonePath).relative_path(); };
    for (const auto& d : traces.directories)
        std::filesystem::create_directories(inside(d), ec);
    for (const auto& f : traces.files) {
        auto p = inside(f);
        std::filesystem::create_directories(p.parent_path(), ec);
        FileManager::writeAtomically(p, "");
    }
    for (const auto& [link, target] : traces.symlinks) {
        auto p = inside(link);
        std::filesystem::create_directories(p.parent_path(), ec);
        std::filesystem::remove_all(p, ec);
        // An absolute target is the phone's path, so it too points inside the root.
        auto to = !target.empty() && target[0] == '/' ? inside(target) : std::filesystem::path(target);
        std::filesystem::create_symlink(to, p, ec);
        if (ec)
            LOG_ERROR("simulated root: cannot make the link {}: {}", link, ec.message());
    }
    return root;
}

std::optional<std::filesystem::path> Handset::pathInSimulatedRoot(std::string_view phonePath)
{
    if (phonePath.empty() || phonePath.front() != '/')
        return std::nullopt;
    auto normal = std::filesystem::path(phonePath).lexically_normal();
    for (const auto& part : normal)
        if (part == "..")
            return std::nullopt;
    return simulatedRoot() / normal.relative_path();
}

bool Handset::forkAllowed() const
{
    std::lock_guard lock(m_mutex);
    return m_state.jailbreak.forkAllowed;
}

bool Handset::writableOutsideSandbox() const
{
    std::lock_guard lock(m_mutex);
    return m_state.jailbreak.writableOutsideSandbox;
}

} // namespace host::device
