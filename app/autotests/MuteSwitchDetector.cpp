/*
 * Estimates the mute switch by timing a system sound. detectMuteSwitch plays kProbeSoundId, and
 * when the sound finishes it reports muted if it took less than kMutedBelow seconds. Only one
 * probe runs at a time. resetMuteSwitch bumps the generation, so the completion of a probe started
 * before a reset reports nothing.
 */
#include "app/autotests/MuteSwitchDetector.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <chrono>

MuteSwitchDetector& MuteSwitchDetector::sharedInstance()
{
    return host::AppEnvironment::current().singleton<MuteSwitchDetector>();
}

void MuteSwitchDetector::detectMuteSwitch()
{
    if (m_probing)
        return;
    m_probing = true;
    const unsigned generation = m_generation;
    auto& clock = host::AppEnvironment::current().clock();
    const auto started = clock.now();
    std::weak_ptr<MuteSwitchDetector> weak = weak_from_this();
    host::device::Handset::current().playSystemSound(kProbeSoundId, [weak, generation, started] {
        auto self = weak.lock();
        if (!self || self->m_generation != generation)
            return;
        self->m_probing = false;
        const double elapsed =
            std::chrono::duration<double>(host::AppEnvironment::current().clock().now() - started).count();
        const bool muted = elapsed < kMutedBelow;
        if (auto d = self->m_delegate.lock())
            d->isMuted(muted);
    });
}

void MuteSwitchDetector::resetMuteSwitch()
{
    // Clearing m_probing lets the next detectMuteSwitch start at once, instead of waiting for the
    // abandoned sound to finish.
    ++m_generation;
    m_probing = false;
}
