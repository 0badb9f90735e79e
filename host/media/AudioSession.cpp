/*
 * Keeps the application's audio session state under one mutex: category, mode, activity, preferred
 * rate and buffer duration, and the output override. Route and hardware questions are answered
 * from the simulated handset's audio profile. Setters that can move the output port read
 * currentOutputPort() before and after their change, and post a route-change notification only
 * when it differs; headphone plug events post one directly. Notifications go out on a serial route
 * queue while the main run loop counts them as work in flight, and a request the handset refuses
 * returns an error before any state changes.
 */
#include "host/media/AudioSession.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

#include <array>

namespace host::media {

namespace {

bool knownCategory(std::string_view category)
{
    // Exact, case-sensitive match against the six category names.
    static constexpr std::array kCategories{kAudioSessionCategoryAmbient,  kAudioSessionCategorySoloAmbient,
                                            kAudioSessionCategoryPlayback, kAudioSessionCategoryRecord,
                                            kAudioSessionCategoryPlayAndRecord, kAudioSessionCategoryMultiRoute};
    for (auto known : kCategories)
        if (known == category)
            return true;
    return false;
}

} // namespace

AudioSession& AudioSession::sharedInstance() { return AppEnvironment::current().singleton<AudioSession>(); }

AudioSession::AudioSession() : m_routeQueue(DispatchQueue::createSerial("com.apple.audio.route"))
{
    // Plugging or unplugging headphones moves the route whatever the category.
    m_headphones = device::Handset::current().audio().headphoneChanges().subscribe([this](const bool& plugged) {
        // Plugging maps to a new device and unplugging to an old one gone; no port comparison is
        // made, since plugged headphones always take the output.
        postRouteChange(plugged ? kRouteChangeReasonNewDeviceAvailable : kRouteChangeReasonOldDeviceUnavailable);
    });
}

// Disposing the subscription keeps its handler, which captures this, from running after the
// session is gone.
AudioSession::~AudioSession() { m_headphones.dispose(); }

void AudioSession::routeMayHaveChanged(const std::string& before, int reason)
{
    // Nothing is posted when the port stays the same: moving from Playback to Ambient keeps the
    // loudspeaker.
    if (currentOutputPort() != before)
        postRouteChange(reason);
}

void AudioSession::postRouteChange(int reason)
{
    // The change is announced on the route thread; until its observers have handed their work to the
    // main loop, that loop counts it as work in flight, so a fast or manual clock does not run ahead
    // of the announcement.
    auto inFlight = std::make_shared<RunLoop::ExternalWork>(RunLoop::main().beginExternalWork());
    m_routeQueue->async([reason, inFlight] {
        NotificationCenter::defaultCenter().post(kAudioSessionRouteChangeNotification, nullptr,
                                                 {{std::string(kAudioSessionRouteChangeReasonKey), reason}});
        inFlight->release();
    });
}

std::string AudioSession::mode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}

ErrorOr<void> AudioSession::setMode(std::string_view mode)
{
    // The name is checked before the handset is asked, so a bad name is reported as a parameter
    // error even on a failing profile.
    if (mode != kAudioSessionModeDefault && mode != kAudioSessionModeMeasurement && !mode.starts_with("AVAudioSessionMode"))
        return Error{kAudioSessionErrorBadParam, "unknown audio session mode \"" + std::string(mode) + "\""};
    if (device::Handset::current().audioSessionFails())
        return Error{kAudioSessionErrorUnspecified, "the audio session refused the mode " + std::string(mode)};
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    return {};
}

double AudioSession::preferredSampleRate() const
{
    std::lock_guard lock(m_mutex);
    return m_preferredRate;
}

ErrorOr<void> AudioSession::setPreferredSampleRate(double rate)
{
    // The negated test also rejects NaN; zero is accepted and means no preference, since
    // sampleRate() honours only positive values.
    if (!(rate >= 0) || !std::isfinite(rate))
        return Error{kAudioSessionErrorBadParam, "bad preferred sample rate"};
    std::lock_guard lock(m_mutex);
    m_preferredRate = rate;
    return {};
}

double AudioSession::sampleRate() const
{
    const auto path = device::Handset::current().audio().acousticPath();
    const double preferred = preferredSampleRate();
    // An exact match against the supported list: preferring 48000 where 44100 and 48000 are
    // supported gives 48000, while preferring 96000 there gives the hardware rate.
    if (preferred > 0 && std::find(path.supportedSampleRates.begin(), path.supportedSampleRates.end(), preferred) !=
                             path.supportedSampleRates.end())
        return preferred;
    return path.sampleRate;
}

double AudioSession::preferredIOBufferDuration() const
{
    std::lock_guard lock(m_mutex);
    return m_preferredDuration;
}

ErrorOr<void> AudioSession::setPreferredIOBufferDuration(double seconds)
{
    if (!(seconds >= 0) || !std::isfinite(seconds))
        return Error{kAudioSessionErrorBadParam, "bad preferred buffer duration"};
    std::lock_guard lock(m_mutex);
    m_preferredDuration = seconds;
    return {};
}

int AudioSession::framesPerCycle() const
{
    const int maxFrames = device::Handset::current().audio().acousticPath().maximumFramesPerSlice;
    const double duration = preferredIOBufferDuration();
    // 0.005 s at 48000 Hz asks for 240 frames; with no preferred duration it asks for 1024.
    const int wanted = duration > 0 ? static_cast<int>(std::lround(duration * sampleRate())) : 1024;
    // The upper bound is at least 64, so clamp's range stays valid; 0.2 s at 48000 Hz is 9600
    // frames, which a 4096-frame cap turns into 4096.
    return std::clamp(wanted, 64, std::max(64, maxFrames));
}

ErrorOr<void> AudioSession::overrideOutputAudioPort(AudioPortOverride port)
{
    // Read before taking m_mutex, because currentOutputPort() locks it itself and the mutex is not
    // recursive; routeMayHaveChanged() likewise runs after the lock is released.
    const std::string before = currentOutputPort();
    {
        std::lock_guard lock(m_mutex);
        // None is always accepted; Speaker is accepted only in play-and-record.
        if (port == AudioPortOverride::Speaker && m_category != kAudioSessionCategoryPlayAndRecord)
            return Error{kAudioSessionErrorBadParam, "the loudspeaker override needs the play-and-record category"};
        m_override = port;
    }
    routeMayHaveChanged(before, kRouteChangeReasonOverride);
    return {};
}

AudioPortOverride AudioSession::outputOverride() const
{
    std::lock_guard lock(m_mutex);
    return m_override;
}

std::string AudioSession::currentOutputPort() const
{
    // Headphones win over the category and the override, and are checked without the lock.
    if (device::Handset::current().audio().headphonesPlugged())
        return device::kAudioPortHeadphones;
    std::lock_guard lock(m_mutex);
    if (m_category == kAudioSessionCategoryPlayAndRecord && m_override == AudioPortOverride::None)
        return device::kAudioPortReceiver;
    return device::kAudioPortSpeaker;
}

// Always exactly one output port.
std::vector<std::string> AudioSession::currentRouteOutputs() const { return {currentOutputPort()}; }

int AudioSession::inputNumberOfChannels() const
{
    return device::Handset::current().audio().acousticPath().inputChannels;
}

std::string AudioSession::category() const
{
    std::lock_guard lock(m_mutex);
    return m_category;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

ErrorOr<void> AudioSession::setCategory(std::string_view category)
{
    if (!knownCategory(category))
        return Error{kAudioSessionErrorBadParam, "unknown audio session category \"" + std::string(category) + "\""};
    if (device::Handset::current().audioSessionFails())
        return Error{kAudioSessionErrorUnspecified, "the audio session refused the category " + std::string(category)};
    // Taken before the change under the lock, so the route comparison sees the old category and
    // override.
    const std::string before = currentOutputPort();
    {
        std::lock_guard lock(m_mutex);
        m_category = category;
        // A new category drops the loudspeaker override, as the platform does.
        if (category != kAudioSessionCategoryPlayAndRecord)
            m_override = AudioPortOverride::None;
    }
    routeMayHaveChanged(before, kRouteChangeReasonCategoryChange);
    return {};
}

ErrorOr<void> AudioSession::setActive(bool active)
{
    // Only activation asks the handset, so deactivating never fails.
    if (active && device::Handset::current().audioSessionFails())
        return Error{kAudioSessionErrorCannotInterruptOthers, "the audio session could not be activated"};
    std::lock_guard lock(m_mutex);
    m_active = active;
    return {};
}

} // namespace host::media

namespace host::media {

double AudioSession::outputVolume() const { return device::Handset::current().outputVolume(); }

Disposable AudioSession::observeOutputVolume(std::function<void(double volume)> handler)
{
    // An empty handler subscribes to nothing and gets an empty Disposable.
    if (!handler)
        return {};
    return device::Handset::current().outputVolumeReports().subscribe(std::move(handler));
}

} // namespace host::media
