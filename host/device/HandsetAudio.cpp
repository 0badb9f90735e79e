/*
 * Implements the simulated phone's audio facility, keeping the profile's route, the system-sound
 * log, the voice in the room and the loudest played levels in one State under m_state's lock. The
 * audio thread reads the route through acousticPath, draws the voice with takeVoice and reports
 * levels with notePlayedLevel, while tests read and reset them. System sounds get their length
 * from systemSoundDuration; playSystemSound logs the play and schedules its completion on the main
 * queue after that length. Registered completions live outside the lock in m_soundCompletions and
 * are used only on the main thread.
 */
#include "host/device/HandsetAudio.h"

#include "host/device/HandsetFacility.h"

#include <algorithm>
#include <utility>

#include <sndfile.h>

namespace host::device {

bool HandsetAudio::inputAvailable() const
{
    return m_state.with([](const State& s) { return s.audio.inputAvailable; });
}

std::vector<std::string> HandsetAudio::outputPorts() const
{
    return m_state.with([](const State& s) {
        // Plugged headphones replace the whole output list with the one headphone port. The
        // profile's outputs are never overwritten, so unplugging brings them back as they were.
        return s.audio.headphonesPlugged ? std::vector<std::string>{kAudioPortHeadphones} : s.audio.outputs;
    });
}

Audio HandsetAudio::acousticPath() const
{
    return m_state.with([](const State& s) { return s.audio; });
}

bool HandsetAudio::headphonesPlugged() const
{
    return m_state.with([](const State& s) { return s.audio.headphonesPlugged; });
}

void HandsetAudio::setHeadphonesPlugged(bool plugged)
{
    // std::exchange stores the new value and returns the old one, so changed is true only when the
    // value flips; plugging in twice notifies once.
    bool changed =
        m_state.with([plugged](State& s) { return std::exchange(s.audio.headphonesPlugged, plugged) != plugged; });
    // The lock is released before posting, and the subject is a main-thread one, so the change
    // reaches it through postMain.
    if (changed)
        postMain(weak_from_this(), [plugged](HandsetAudio& self) { self.m_headphoneChanges.sendNext(plugged); });
}

std::int32_t HandsetAudio::failingStatus(std::string_view call) const
{
    return m_state.with([call](const State& s) {
        auto it = s.audio.failingCalls.find(call);
        // A call the profile does not name answers 0.
        return it == s.audio.failingCalls.end() ? 0 : it->second;
    });
}

void HandsetAudio::putVoiceIntoRoom(std::vector<float> samples, double sampleRate)
{
    // Written as !(sampleRate > 0) so that NaN is rejected along with zero and negatives; a
    // rejected voice leaves the current one in place.
    if (!(sampleRate > 0))
        return;
    // A new voice replaces any voice still playing and starts again at sample 0.
    m_state.with([&](State& s) { s.voice = Voice{std::move(samples), sampleRate, 0}; });
}

void HandsetAudio::takeVoice(float* into, std::size_t frames, double sampleRate)
{
    m_state.with([&](State& s) {
        Voice& v = s.voice;
        // The step is source samples per engine frame: a 16000 Hz voice read at 48000 Hz steps
        // 1/3, so each sample is repeated three times, with no interpolation. With no voice the
        // rate is 0, the step is 0 and the samples are empty, so every frame is silent.
        const double step = v.sampleRate > 0 ? v.sampleRate / sampleRate : 0;
        for (std::size_t i = 0; i < frames; ++i) {
            auto at = static_cast<std::size_t>(v.position);
            // Past the end the frame is silence and the position stops advancing.
            if (at >= v.samples.size()) {
                into[i] = 0;
                continue;
            }
            into[i] = v.samples[at];
            v.position += step;
        }
        // A fully played voice is dropped, so each voice is heard once and later calls return
        // silence.
        if (static_cast<std::size_t>(v.position) >= v.samples.size() && !v.samples.empty())
            v = Voice{};
    });
}

void HandsetAudio::notePlayedLevel(const std::string& output, double rms)
{
    m_state.with([&](State& s) {
        // operator[] creates a new output's entry at 0.0, so its first report sets the level to
        // that rms when the rms is not negative.
        double& level = s.levels[output];
        level = std::max(level, rms);
    });
}

std::map<std::string, double> HandsetAudio::playedLevels() const
{
    return m_state.with([](const State& s) { return s.levels; });
}

void HandsetAudio::resetPlayedLevels()
{
    m_state.with([](State& s) { s.levels.clear(); });
}

bool HandsetAudio::sessionFails() const
{
    return m_state.with([](const State& s) { return s.audio.sessionFails; });
}

ErrorOr<unsigned> HandsetAudio::createSystemSound(const std::filesystem::path& file)
{
    SF_INFO info{};
    // The file is opened only for its header: the frame count and sample rate in info are all that
    // is kept, and the handle is closed at once.
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!handle)
        return Error{-50, "cannot read the sound file " + file.string() + ": " + sf_strerror(nullptr)};
    sf_close(handle);
    if (info.samplerate <= 0)
        return Error{-50, "the sound file " + file.string() + " has no sample rate"};
    // For example, 88200 frames at 44100 Hz last 2 seconds.
    const Seconds length(static_cast<double>(info.frames) / info.samplerate);
    return m_state.with([&](State& s) {
        // Ids count up from kFirstFileSystemSound and are never reused, even when the same file is
        // loaded again.
        const unsigned id = s.nextFileSound++;
        s.fileSounds[id] = length;
        return id;
    });
}

void HandsetAudio::setInterfaceSound(unsigned soundId, bool interfaceSound)
{
    m_state.with([&](State& s) {
        // Any id is accepted and the set is idempotent. Only file sounds consult it, because
        // built-in sounds are judged by their id alone.
        if (interfaceSound)
            s.interfaceSounds.insert(soundId);
        else
            s.interfaceSounds.erase(soundId);
    });
}

Seconds HandsetAudio::systemSoundDuration(unsigned soundId, bool muted) const
{
    return m_state.with([&](const State& s) {
        // A file sound that is muted and marked as an interface sound lasts
        // kMutedInterfaceSoundDuration; otherwise it lasts its file's length. Any other id is
        // treated as built-in: muted and not the vibration it is cut short, else it plays
        // kSystemSoundDuration.
        if (auto it = s.fileSounds.find(soundId); it != s.fileSounds.end())
            return muted && s.interfaceSounds.count(soundId) ? Seconds(kMutedInterfaceSoundDuration) : it->second;
        if (soundId != kSystemSoundVibrate && muted)
            return Seconds(kMutedInterfaceSoundDuration);
        return Seconds(kSystemSoundDuration);
    });
}

void HandsetAudio::playSystemSound(unsigned soundId, std::function<void()> completion, bool muted)
{
    // Every play is logged, the vibration included, which is what vibrationCount counts.
    m_state.with([soundId](State& s) { s.played.push_back(soundId); });
    std::weak_ptr<HandsetAudio> weak = weak_from_this();
    // The duration is read before scheduling and outside this lambda's lock. The capture holds
    // only a weak reference, so a completion passed in still fires after the facility is gone.
    DispatchQueue::main().after(systemSoundDuration(soundId, muted), [weak, soundId, completion = std::move(completion)] {
        // A completion passed to this call takes precedence, and the registered completion is not
        // called for this play.
        if (completion) {
            completion();
            return;
        }
        auto self = weak.lock();
        if (!self)
            return;
        auto it = self->m_soundCompletions.find(soundId);
        if (it != self->m_soundCompletions.end()) {
            // The copy keeps the function alive even if it erases its own map entry while running.
            auto registered = it->second; // the completion may remove itself
            registered();
        }
    });
}

void HandsetAudio::addSystemSoundCompletion(unsigned soundId, std::function<void()> completion)
{
    // A second registration for the same id replaces the first.
    m_soundCompletions[soundId] = std::move(completion);
}

void HandsetAudio::removeSystemSoundCompletion(unsigned soundId) { m_soundCompletions.erase(soundId); }

std::vector<unsigned> HandsetAudio::playedSystemSounds() const
{
    return m_state.with([](const State& s) { return s.played; });
}

int HandsetAudio::vibrationCount() const
{
    return m_state.with(
        [](const State& s) { return static_cast<int>(std::count(s.played.begin(), s.played.end(), kSystemSoundVibrate)); });
}

void HandsetAudio::store(HandsetProfile& into) const
{
    // Only the route goes into the profile. The play log, voice, levels and file sounds are not
    // stored.
    into.audio = m_state.with([](const State& s) { return s.audio; });
}

ErrorOr<void> HandsetAudio::overlay(const nlohmann::json& patch)
{
    // Both conversions touch only the audio route.
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.audio = s.audio; },
        [](const HandsetProfile& p, State& s) { s.audio = p.audio; });
}

} // namespace host::device
