#pragma once
// The application's shared audio session: the category that says how its sounds mix with the rest of
// the phone, and whether the session is active. One lives in each AppEnvironment
// (AudioSession::sharedInstance()). The simulated handset decides whether the platform accepts the
// requests (its profile's "audio.sessionFails"); a refused request changes nothing.
//
// Any thread (the state is locked).
#include "host/foundation/ErrorOr.h"

#include <mutex>
#include <string>
#include <string_view>

namespace host::media {

// The platform's category names.
inline constexpr std::string_view kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr std::string_view kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr std::string_view kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr std::string_view kAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr std::string_view kAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline constexpr std::string_view kAudioSessionCategoryMultiRoute = "AVAudioSessionCategoryMultiRoute";

// Error codes as the platform reports them (four-character codes, and the general parameter error).
inline constexpr long long kAudioSessionErrorBadParam = -50;
inline constexpr long long kAudioSessionErrorCannotInterruptOthers = 560557684; // '!int'
inline constexpr long long kAudioSessionErrorUnspecified = 2003329396;           // 'what'

class AudioSession {
public:
    // The current environment's session; it starts inactive in the solo-ambient category, as a
    // newly launched application's does.
    static AudioSession& sharedInstance();
    AudioSession() = default;
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    std::string category() const;
    bool isActive() const;

    // An unknown category name is a parameter error; the handset may refuse a known one.
    ErrorOr<void> setCategory(std::string_view category);
    // Activation may be refused by the handset; deactivation always succeeds.
    ErrorOr<void> setActive(bool active);

private:
    mutable std::mutex m_mutex;
    std::string m_category{kAudioSessionCategorySoloAmbient};
    bool m_active = false;
};

} // namespace host::media
