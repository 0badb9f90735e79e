/*
 * Keeps the key state and a screenshot counter in one guarded state, and turns presses and
 * settings into announcements posted to the main queue. The state changes under the lock first.
 * Announcements are posted afterwards and are dropped if the object is gone before the main queue
 * runs them. store and overlay exchange only the profile's key state, so the screenshot count
 * survives an overlay.
 */
#include "host/device/HandsetKeys.h"

#include "host/device/HandsetApplication.h"
#include "host/device/HandsetFacility.h"
#include "host/foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace host::device {

namespace {
// Sixteen steps span the 0..1 range.
constexpr double kVolumeStep = 1.0 / 16.0;
}

double HandsetKeys::outputVolume() const
{
    return m_state.with([](const State& s) { return s.keys.outputVolume; });
}

void HandsetKeys::setOutputVolume(double volume)
{
    // A NaN setting is ignored entirely, with no volume report either.
    if (std::isnan(volume))
        return;
    volume = std::clamp(volume, 0.0, 1.0);
    // changed is true only when the stored value differs, so setting the current volume posts only
    // the volume report.
    bool changed = m_state.with([volume](State& s) { return std::exchange(s.keys.outputVolume, volume) != volume; });
    if (changed)
        announceOutputVolume(volume);
    announceVolumeReport(volume);
}

void HandsetKeys::stepVolume(int steps)
{
    double after = 0;
    std::optional<double> changed = m_state.with([steps, &after](State& s) -> std::optional<double> {
        // For example, 0.5 with one step up gives 0.5625. At 1.0, one step up clamps back to 1.0,
        // which equals the old value, so only the report is posted.
        double volume = std::clamp(s.keys.outputVolume + steps * kVolumeStep, 0.0, 1.0);
        // after is set on both paths, so the report carries the volume even when nothing changed.
        after = volume;
        if (volume == s.keys.outputVolume)
            return std::nullopt;
        s.keys.outputVolume = volume;
        return volume;
    });
    if (changed)
        announceOutputVolume(*changed);
    announceVolumeReport(after);
}

void HandsetKeys::pressVolumeUp()
{
    if (!isBroken("volumeUp"))
        stepVolume(1);
}

void HandsetKeys::pressVolumeDown()
{
    if (!isBroken("volumeDown"))
        stepVolume(-1);
}

bool HandsetKeys::isBroken(std::string_view key) const
{
    return m_state.with([key](const State& s) {
        return std::find(s.keys.broken.begin(), s.keys.broken.end(), key) != s.keys.broken.end();
    });
}

std::optional<bool> HandsetKeys::homeButton() const
{
    return m_state.with([](const State& s) { return s.keys.homeButton; });
}

void HandsetKeys::announceVolumeReport(double volume)
{
    postMain(weak_from_this(), [volume](HandsetKeys& self) { self.m_volumeReports.sendNext(volume); });
}

bool HandsetKeys::muteSwitchOn() const
{
    return m_state.with([](const State& s) { return s.keys.muted; });
}

void HandsetKeys::setMuteSwitch(bool muted)
{
    if (isBroken("mute"))
        return;
    bool changed = m_state.with([muted](State& s) { return std::exchange(s.keys.muted, muted) != muted; });
    if (changed)
        announceMuteSwitch(muted);
}

bool HandsetKeys::isLocked() const
{
    return m_state.with([](const State& s) { return s.keys.locked; });
}

bool HandsetKeys::changeLocked(bool locked)
{
    // Reports whether the state changed and posts nothing; announcing is left to the caller
    // through announceLockState.
    return m_state.with([locked](State& s) { return std::exchange(s.keys.locked, locked) != locked; });
}

void HandsetKeys::takeScreenshot()
{
    m_state.with([](State& s) { ++s.screenshots; });
    // The count rises at once; the notification follows on a later main-queue turn.
    postMain(weak_from_this(), [](HandsetKeys&) {
        NotificationCenter::defaultCenter().post(kApplicationUserDidTakeScreenshotNotification);
    });
}

int HandsetKeys::screenshotCount() const
{
    return m_state.with([](const State& s) { return s.screenshots; });
}

const void* HandsetKeys::systemVolumeSender()
{
    // One object of the system posts every volume change, whoever made it.
    static const char sender = 0;
    // A function-local static has the same address on every call for the program's life, so
    // observers can compare senders.
    return &sender;
}

void HandsetKeys::announceOutputVolume(double volume)
{
    postMain(weak_from_this(), [volume](HandsetKeys& self) {
        self.m_outputVolume.sendNext(volume);
        // The subject and the notification are delivered in the same main-queue turn, with the
        // volume under the AudioVolume key.
        NotificationCenter::defaultCenter().post(kSystemVolumeDidChangeNotification, systemVolumeSender(),
                                                 nlohmann::json{{std::string(kAudioVolumeKey), volume}});
    });
}

void HandsetKeys::announceMuteSwitch(bool muted)
{
    postMain(weak_from_this(), [muted](HandsetKeys& self) { self.m_muteSwitch.sendNext(muted); });
}

void HandsetKeys::announceLockState(bool locked)
{
    postMain(weak_from_this(), [locked](HandsetKeys& self) { self.m_lockState.sendNext(locked); });
}

void HandsetKeys::store(HandsetProfile& into) const
{
    into.keys = m_state.with([](const State& s) { return s.keys; });
}

ErrorOr<void> HandsetKeys::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.keys = s.keys; },
        [](const HandsetProfile& p, State& s) { s.keys = p.keys; });
}

} // namespace host::device
