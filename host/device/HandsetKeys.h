#pragma once
// The keys and switches of the simulated phone: the volume keys, the mute switch, the lock state and
// the screenshot combination. Observers hear of changes on the main queue.
//
// What the lock does to the application (it goes to the background and comes back on unlocking) is the
// Handset's to compose; this facility keeps the keys' state and posts their own announcements.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"
#include "host/foundation/Signal.h"

#include <memory>
#include <string_view>

namespace host::device {

// What the system posts on the default notification centre at every change of the output volume (a
// key, the volume view, the application's music player), from one sender, with the new volume.
inline constexpr std::string_view kSystemVolumeDidChangeNotification = "SystemVolumeDidChange";
inline constexpr std::string_view kAudioVolumeKey = "AudioVolume";

class HandsetKeys : public std::enable_shared_from_this<HandsetKeys> {
public:
    explicit HandsetKeys(const HandsetProfile& profile) : m_state(State{profile.keys, 0}) {}

    double outputVolume() const;
    // Sets the volume (clamped to 0..1, NaN ignored); observers hear of a change, and the output
    // volume's observers (volumeReports) of every setting.
    void setOutputVolume(double volume);
    // +1/16, no change at the top; the output volume's observers hear of every press, also one at
    // either end of the range that leaves the volume as it was. A broken key does nothing.
    void pressVolumeUp();
    void pressVolumeDown();
    bool muteSwitchOn() const;
    // The switch moved by the operator (nothing when the profile marks it broken).
    void setMuteSwitch(bool muted);
    // Whether the profile marks the key ("volumeUp", "volumeDown", "mute", "power", "home") broken.
    bool isBroken(std::string_view key) const;
    // The profile's answer on the Home key (nothing: decided by the biometry).
    std::optional<bool> homeButton() const;
    bool isLocked() const;
    // Changes the lock state; answers false when it already was so (nothing to announce).
    bool changeLocked(bool locked);
    void takeScreenshot();
    int screenshotCount() const;

    // Main thread only.
    Subject<double>& outputVolumeChanges() { return m_outputVolume; }
    // The audio session's observed "outputVolume": every volume key press and every setting.
    Subject<double>& volumeReports() { return m_volumeReports; }
    Subject<bool>& muteSwitchChanges() { return m_muteSwitch; }
    Subject<bool>& lockStateChanges() { return m_lockState; }
    void announceOutputVolume(double volume);
    // The sender of "SystemVolumeDidChange".
    static const void* systemVolumeSender();
    void announceMuteSwitch(bool muted);
    void announceLockState(bool locked);

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    // Moves the volume by steps of 1/16 within 0..1.
    void stepVolume(int steps);

    struct State {
        Keys keys;
        int screenshots = 0;
    };
    Guarded<State> m_state;
    void announceVolumeReport(double volume);

    Subject<double> m_outputVolume; // main thread
    Subject<double> m_volumeReports;
    Subject<bool> m_muteSwitch;
    Subject<bool> m_lockState;
};

} // namespace host::device
