#pragma once
// Watches the hardware keys and tells its delegate each event as a code: 1 volume up, 2 volume down,
// 3 mute switch moved, 4 screenshot taken. Volume presses come from MPVolumeObserver; the mute switch
// is probed once a second (once only with headphones in) and compared with the first answer taken at
// least 1 s after the service was made.
#include "app/autotests/MPVolumeObserver.h"
#include "app/autotests/MuteSwitchDetector.h"
#include "host/foundation/Clock.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Object.h"

#include <memory>

class KeyTestServiceDelegate {
public:
    virtual ~KeyTestServiceDelegate() = default;
    virtual void eventAction(int code) = 0;
    // Optional: asked once at the start to refresh the screen's prompt.
    virtual void updatePromptInfo() {}
};

class KeyTestService : public host::Object,
                       public MuteSwitchDetectorDelegate,
                       public MPVolumeObserverProtocol {
public:
    // Made and wired to the detector and the volume observer (the platform's init).
    static std::shared_ptr<KeyTestService> create();
    KeyTestService();
    ~KeyTestService() override;

    std::shared_ptr<KeyTestServiceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KeyTestServiceDelegate> delegate) { m_delegate = std::move(delegate); }

    void keyTestServiceStart();
    void keyTestServiceEnd();
    // One periodic mute probe.
    void check();

    void isMuted(bool muted) override;
    void volumeButtonDidClick(MPVolumeObserver& observer, bool isAdd) override;
    void takeScreen(const host::Notification& notification);

    bool isCheckMute() const { return m_isCheckMute; }
    bool baselineMuted() const { return m_isMuted; }
    static bool stopped() { return s_stop; }

    static constexpr double kProbeInterval = 1.0;
    static constexpr double kMuteSettle = 1.0;

private:
    void wire();

    std::weak_ptr<KeyTestServiceDelegate> m_delegate;
    host::Clock::Instant m_curDate;
    bool m_isCheckMute = false;
    bool m_isMuted = false;
    host::ObserverToken m_screenshotObserver;
    // Shared by every watcher: the end of one ends the periodic probing.
    static bool s_stop;
};
