#pragma once
// The application's shared audio session: the category that says how its sounds mix with the rest of
// the phone, and whether the session is active. One lives in each AppEnvironment
// (AudioSession::sharedInstance()). The simulated handset decides whether the platform accepts the
// requests (its profile's "audio.sessionFails"); a refused request changes nothing.
//
// Any thread (the state is locked).
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Signal.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class DispatchQueue;
}

namespace host::media {

// The platform's category names.
inline constexpr std::string_view kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr std::string_view kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr std::string_view kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr std::string_view kAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr std::string_view kAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline constexpr std::string_view kAudioSessionCategoryMultiRoute = "AVAudioSessionCategoryMultiRoute";

// Modes the application sets.
inline constexpr std::string_view kAudioSessionModeDefault = "AVAudioSessionModeDefault";
inline constexpr std::string_view kAudioSessionModeMeasurement = "AVAudioSessionModeMeasurement";

// The route change, posted on the session's route thread (never the main thread), with the reason
// under kAudioSessionRouteChangeReasonKey.
inline constexpr std::string_view kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr std::string_view kAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline constexpr int kRouteChangeReasonNewDeviceAvailable = 1;
inline constexpr int kRouteChangeReasonOldDeviceUnavailable = 2;
inline constexpr int kRouteChangeReasonCategoryChange = 3;
inline constexpr int kRouteChangeReasonOverride = 4;

enum class AudioPortOverride { None, Speaker };

// Error codes as the platform reports them (four-character codes, and the general parameter error).
inline constexpr long long kAudioSessionErrorBadParam = -50;
inline constexpr long long kAudioSessionErrorCannotInterruptOthers = 560557684; // '!int'
inline constexpr long long kAudioSessionErrorUnspecified = 2003329396;           // 'what'

class AudioSession {
public:
    // The current environment's session; it starts inactive in the solo-ambient category, as a
    // newly launched application's does.
    static AudioSession& sharedInstance();
    AudioSession();
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    std::string category() const;
    bool isActive() const;
    // The phone's output volume (0..1); its changes are posted as "SystemVolumeDidChange".
    double outputVolume() const;
    // Observes "outputVolume" (main thread): the handler hears the volume after every volume key press
    // (also one at either end of the range, where it stays as it was) and every setting, until the
    // disposable goes.
    [[nodiscard]] Disposable observeOutputVolume(std::function<void(double volume)> handler);

    // An unknown category name is a parameter error; the handset may refuse a known one.
    ErrorOr<void> setCategory(std::string_view category);
    // Activation may be refused by the handset; deactivation always succeeds.
    ErrorOr<void> setActive(bool active);

    std::string mode() const;
    ErrorOr<void> setMode(std::string_view mode);

    // The rate asked for; the hardware grants it only when it supports it (see sampleRate()).
    double preferredSampleRate() const;
    ErrorOr<void> setPreferredSampleRate(double rate);
    // The rate the hardware runs at: the preferred rate when it is one of the supported rates, else
    // the hardware's own.
    double sampleRate() const;
    double preferredIOBufferDuration() const;
    ErrorOr<void> setPreferredIOBufferDuration(double seconds);
    // The render cycle's length: the preferred duration (default 1024 frames), capped by the
    // hardware's largest render cycle; at least 64 frames.
    int framesPerCycle() const;

    // Speaker sends a play-and-record session's sound to the loudspeaker instead of the receiver.
    ErrorOr<void> overrideOutputAudioPort(AudioPortOverride port);
    AudioPortOverride outputOverride() const;
    // The port type of the route's output: headphones when plugged; else a play-and-record session
    // without the override ends in the receiver; else the loudspeaker.
    std::string currentOutputPort() const;
    // Port types of the current route's outputs (empty when the route has none).
    std::vector<std::string> currentRouteOutputs() const;
    // The route's input channels (the hardware's).
    int inputNumberOfChannels() const;

private:
    // Posts the route change on the route thread when the output port moved.
    void routeMayHaveChanged(const std::string& before, int reason);
    void postRouteChange(int reason);

    mutable std::mutex m_mutex;
    std::string m_category{kAudioSessionCategorySoloAmbient};
    std::string m_mode{kAudioSessionModeDefault};
    bool m_active = false;
    double m_preferredRate = 0;
    double m_preferredDuration = 0;
    AudioPortOverride m_override = AudioPortOverride::None;
    std::shared_ptr<host::DispatchQueue> m_routeQueue;
    Disposable m_headphones;
};

} // namespace host::media
