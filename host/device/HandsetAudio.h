#pragma once
// The audio of the simulated phone: its input and output route (the profile's), whether its audio
// session refuses to work, and the system sounds (the vibrate sound runs the motor).
#include "host/device/HandsetProfile.h"
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Guarded.h"
#include "host/foundation/Signal.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <set>
#include <vector>

namespace host::device {

// The system sound that vibrates, and how long a built-in system sound plays. Built-in sounds other
// than the vibration are interface sounds: while the mute switch is on they end at once (after
// kMutedInterfaceSoundDuration). Sounds made from files have ids from kFirstFileSystemSound on and last
// as long as their file.
inline constexpr unsigned kSystemSoundVibrate = 4095;
inline constexpr double kSystemSoundDuration = 0.4;
inline constexpr double kMutedInterfaceSoundDuration = 0.01;
inline constexpr unsigned kFirstFileSystemSound = 4097;

class HandsetAudio : public std::enable_shared_from_this<HandsetAudio> {
public:
    explicit HandsetAudio(const HandsetProfile& profile) : m_state(State{profile.audio, {}, {}, {}, {}, {}, kFirstFileSystemSound}) {}

    bool inputAvailable() const;
    std::vector<std::string> outputPorts() const;
    // Whether the audio session refuses to take a category or to become active.
    bool sessionFails() const;

    // A system sound made from an audio file: its id, or an error when the file cannot be read.
    ErrorOr<unsigned> createSystemSound(const std::filesystem::path& file);
    // Marks a sound made from a file as an interface sound: while the mute switch is on it ends almost
    // at once (kMutedInterfaceSoundDuration), as the built-in ones do.
    void setInterfaceSound(unsigned soundId, bool interfaceSound);
    // How long the sound plays (muted: the mute switch is on).
    Seconds systemSoundDuration(unsigned soundId, bool muted) const;
    // Plays the sound; completion (else the sound's registered completion) reaches the main queue when
    // it has played.
    void playSystemSound(unsigned soundId, std::function<void()> completion = {}, bool muted = false);
    // The older interface's completion, called after each play of the sound until removed (main thread).
    void addSystemSoundCompletion(unsigned soundId, std::function<void()> completion);
    void removeSystemSoundCompletion(unsigned soundId);
    std::vector<unsigned> playedSystemSounds() const;
    // Plays of the vibrate sound.
    int vibrationCount() const;

    // ---- The acoustic path (the audio engine reads it every render cycle, on the audio thread) ----
    Audio acousticPath() const;
    // Headphones are plugged and unplugged as events; observers hear of a change on the main queue.
    bool headphonesPlugged() const;
    void setHeadphonesPlugged(bool plugged);
    Subject<bool>& headphoneChanges() { return m_headphoneChanges; }
    // The status an audio-unit call returns: 0 unless the profile names the call in "failingCalls".
    std::int32_t failingStatus(std::string_view call) const;
    // A voice in the room (the operator speaking): every microphone hears it from now on, sample by
    // sample at its own rate, once.
    void putVoiceIntoRoom(std::vector<float> samples, double sampleRate);
    // The audio engine takes the next frames of the voice at its rate (silence after its end).
    void takeVoice(float* into, std::size_t frames, double sampleRate);
    // The loudest level (RMS of one render cycle) each output played since the last reset.
    void notePlayedLevel(const std::string& output, double rms);
    std::map<std::string, double> playedLevels() const;
    void resetPlayedLevels();

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct Voice {
        std::vector<float> samples;
        double sampleRate = 0;
        double position = 0;
    };
    struct State {
        Audio audio;
        std::vector<unsigned> played;
        Voice voice;
        std::map<std::string, double> levels;
        std::map<unsigned, Seconds> fileSounds;
        std::set<unsigned> interfaceSounds;
        unsigned nextFileSound = kFirstFileSystemSound;
    };
    Guarded<State> m_state;
    Subject<bool> m_headphoneChanges; // main thread
    std::map<unsigned, std::function<void()>> m_soundCompletions; // main thread
};

} // namespace host::device
