/*
 * Loads the bundled check sound as a system sound and hooks a completion that reaches the checker
 * only through a weak pointer. Each play is timed from playMuteSound's start stamp to completed().
 * completed() turns each timing into a "1" or "0" sample and decides once two samples are in.
 */
#include "app/manualtests/MuteChecker.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"

std::shared_ptr<MuteChecker> MuteChecker::initWithCompletionBlk(CompletionBlock completion)
{
    std::shared_ptr<MuteChecker> checker(new MuteChecker());
    auto& phone = host::device::Handset::current();
    auto path = host::Bundle::main().pathForResource("MuteChecker", "caf");
    // A missing sound still yields a checker: m_soundId stays kNoSound, so plays only stamp the
    // start time and the destructor disposes nothing.
    if (!path) {
        LOG_ERROR("MuteChecker.caf is not in the bundle");
        return checker;
    }
    auto sound = phone.createSystemSound(*path);
    if (!sound.ok()) {
        LOG_ERROR("MuteChecker: {}", sound.error().reason);
        return checker;
    }
    checker->m_soundId = *sound;
    std::weak_ptr<MuteChecker> weak = checker;
    const unsigned id = *sound;
    phone.addSystemSoundCompletion(id, [id, weak] { MuteCheckCompletionProc(id, weak); });
    // An interface sound: the mute switch silences it.
    phone.audio().setInterfaceSound(id, true);
    checker->m_completionBlk = std::move(completion);
    return checker;
}

MuteChecker::~MuteChecker()
{
    if (m_soundId == kNoSound)
        return;
    auto& phone = host::device::Handset::current();
    // The completion is removed before the sound is disposed, in the reverse of the order they
    // were set up.
    phone.removeSystemSoundCompletion(m_soundId);
    phone.disposeSystemSound(m_soundId);
}

void MuteChecker::check()
{
    const auto now = host::AppEnvironment::current().clock().now();
    if (!m_startTime || host::Seconds(now - *m_startTime).count() > kReplayInterval)
        playMuteSound();
}

void MuteChecker::playMuteSound()
{
    m_startTime = host::AppEnvironment::current().clock().now();
    if (m_soundId != kNoSound)
        host::device::Handset::current().playSystemSound(m_soundId);
}

void MuteChecker::completed()
{
    if (!m_startTime)
        return;
    const double interval = host::Seconds(host::AppEnvironment::current().clock().now() - *m_startTime).count();
    // Timings at or below 0, or of a second or more, are dropped without a sample, so a stale
    // start stamp cannot count.
    if (interval <= 0 || interval >= 1)
        return;
    std::optional<bool> muted;
    {
        std::lock_guard lock(m_mutex);
        m_checkIndexs.push_back(interval <= kMutedInterval ? "1" : "0");
        // For example, samples of 0.05 s and 0.08 s give two "1"s and report muted with 0.08; 0.05
        // and 0.3 sum to 1 and are thrown away unreported.
        if (m_checkIndexs.size() >= 2) {
            int sum = 0;
            for (const auto& sample : m_checkIndexs)
                sum += sample == "1" ? 1 : 0;
            if (sum == 2)
                muted = true;
            else if (sum == 0)
                muted = false;
            m_checkIndexs.clear();
        }
    }
    // The handler runs after the lock is released, with the latest interval.
    if (muted && m_completionBlk)
        m_completionBlk(*muted, interval);
}

std::vector<std::string> MuteChecker::checkIndexs() const
{
    std::lock_guard lock(m_mutex);
    return m_checkIndexs;
}

void MuteCheckCompletionProc(unsigned, const std::weak_ptr<MuteChecker>& client)
{
    if (auto checker = client.lock())
        checker->completed();
    else
        LOG_WARN("怀疑出现了 卡顿问题");
}
