#include "host/device/HandsetAudio.h"

#include "host/device/HandsetFacility.h"

#include <algorithm>

namespace host::device {

bool HandsetAudio::inputAvailable() const
{
    return m_state.with([](const State& s) { return s.audio.inputAvailable; });
}

std::vector<std::string> HandsetAudio::outputPorts() const
{
    return m_state.with([](const State& s) { return s.audio.outputs; });
}

bool HandsetAudio::sessionFails() const
{
    return m_state.with([](const State& s) { return s.audio.sessionFails; });
}

void HandsetAudio::playSystemSound(unsigned soundId, std::function<void()> completion)
{
    m_state.with([soundId](State& s) { s.played.push_back(soundId); });
    std::weak_ptr<HandsetAudio> weak = weak_from_this();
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

void HandsetAudio::addSystemSoundCompletion(unsigned soundId, std::function<void()> completion)
{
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
    into.audio = m_state.with([](const State& s) { return s.audio; });
}

ErrorOr<void> HandsetAudio::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.audio = s.audio; },
        [](const HandsetProfile& p, State& s) { s.audio = p.audio; });
}

} // namespace host::device
