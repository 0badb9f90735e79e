#pragma once
// The audio of the simulated phone: its input and output route (the profile's), whether its audio
// session refuses to work, and the system sounds (the vibrate sound runs the motor).
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::device {

// The system sound that vibrates, and how long a system sound plays.
inline constexpr unsigned kSystemSoundVibrate = 4095;
inline constexpr double kSystemSoundDuration = 0.4;

class HandsetAudio : public std::enable_shared_from_this<HandsetAudio> {
public:
    explicit HandsetAudio(const HandsetProfile& profile) : m_state(State{profile.audio, {}}) {}

    bool inputAvailable() const;
    std::vector<std::string> outputPorts() const;
    // Whether the audio session refuses to take a category or to become active.
    bool sessionFails() const;

    // Plays the sound; completion (else the sound's registered completion) reaches the main queue
    // kSystemSoundDuration later.
    void playSystemSound(unsigned soundId, std::function<void()> completion = {});
    // The older interface's completion, called after each play of the sound until removed (main thread).
    void addSystemSoundCompletion(unsigned soundId, std::function<void()> completion);
    void removeSystemSoundCompletion(unsigned soundId);
    std::vector<unsigned> playedSystemSounds() const;
    // Plays of the vibrate sound.
    int vibrationCount() const;

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Audio audio;
        std::vector<unsigned> played;
    };
    Guarded<State> m_state;
    std::map<unsigned, std::function<void()>> m_soundCompletions; // main thread
};

} // namespace host::device
