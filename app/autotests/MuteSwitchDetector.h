#pragma once
// Tells whether the mute switch is on: it plays one built-in interface sound and times it. The
// platform cuts interface sounds short while the phone is muted, so a play that ends almost at once
// means muted. One probe per detectMuteSwitch; the answer reaches the delegate on the main thread.
#include "host/foundation/Clock.h"

#include <memory>

class MuteSwitchDetectorDelegate {
public:
    virtual ~MuteSwitchDetectorDelegate() = default;
    virtual void isMuted(bool muted) = 0;
};

class MuteSwitchDetector : public std::enable_shared_from_this<MuteSwitchDetector> {
public:
    // The environment's detector.
    static MuteSwitchDetector& sharedInstance();

    std::shared_ptr<MuteSwitchDetectorDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MuteSwitchDetectorDelegate> delegate) { m_delegate = std::move(delegate); }

    // One probe; a probe already running is not doubled.
    void detectMuteSwitch();
    // Ends probing: a probe under way answers nobody.
    void resetMuteSwitch();
    bool isProbing() const { return m_probing; }

    // The built-in interface sound that is timed.
    static constexpr unsigned kProbeSoundId = 1104;
    // A play shorter than this is a muted one.
    static constexpr double kMutedBelow = 0.1;

private:
    std::weak_ptr<MuteSwitchDetectorDelegate> m_delegate;
    bool m_probing = false;
    unsigned m_generation = 0;
};
