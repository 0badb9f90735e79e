#pragma once
// Tells the mute switch's position by timing a short interface sound ("MuteChecker.caf", 0.2 s): while
// the switch is on mute the system cuts an interface sound off at once, so a play that ends within
// 0.1 s counts as muted and a longer one as not. Two timings in a row that agree are reported; two that
// disagree report nothing. check() starts a play when none has started yet or the last one started
// more than 0.6 s ago (the sound is shorter than that, so plays never overlap).
//
// Created on the main thread; its completion arrives on the main run loop. The samples are kept under
// a lock, as the platform may call the completion on another thread.
#include "host/foundation/Clock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class MuteChecker : public std::enable_shared_from_this<MuteChecker> {
public:
    using CompletionBlock = std::function<void(bool muted, double interval)>;
    static constexpr unsigned kNoSound = 0xFFFFFFFFu;
    static constexpr double kMutedInterval = 0.1;
    static constexpr double kReplayInterval = 0.6;

    // Without the sound no handler is kept and the checker never reports.
    static std::shared_ptr<MuteChecker> initWithCompletionBlk(CompletionBlock completion);
    ~MuteChecker();

    void check();
    void playMuteSound();
    // The sound has finished playing.
    void completed();

    unsigned soundId() const { return m_soundId; }
    std::vector<std::string> checkIndexs() const;

private:
    MuteChecker() = default;

    unsigned m_soundId = kNoSound;
    CompletionBlock m_completionBlk;
    std::optional<host::Clock::Instant> m_startTime;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_checkIndexs;
};

// The completion function of the system sound: forwards to the checker, when there still is one.
void MuteCheckCompletionProc(unsigned soundId, const std::weak_ptr<MuteChecker>& client);
