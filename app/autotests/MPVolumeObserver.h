#pragma once
// Turns changes of the system volume into volume-key presses: it takes the volume at its start as the
// reference (0 and 1 move to 0.05 and 0.95 so that both keys change it), and each "SystemVolumeDidChange"
// that moves the volume away from it is a press up or down, after which the volume is put back.
//
// Observation starts 0.25 s after a start (or a resume) and pauses while the application is not active.
// A stop cancels a start still pending and, while paused, removes the observations, so a watcher that
// has ended is never called and the audio session is not touched after it. The delegate is not
// retained. Main thread only.
#include "host/foundation/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <string_view>

inline constexpr std::string_view kSystemVolumeDidChangeNotification = "SystemVolumeDidChange";
inline constexpr std::string_view kAudioVolumeKey = "AudioVolume";

namespace host::ui {
class VolumeView;
}

class MPVolumeObserver;

class MPVolumeObserverProtocol {
public:
    virtual ~MPVolumeObserverProtocol() = default;
    virtual void volumeButtonDidClick(MPVolumeObserver& observer, bool isAdd) = 0;
};

class MPVolumeObserver : public std::enable_shared_from_this<MPVolumeObserver> {
public:
    // The environment's observer; its volume view joins the application's first window when it is made.
    static MPVolumeObserver& sharedInstance();
    MPVolumeObserver();
    ~MPVolumeObserver();

    std::shared_ptr<MPVolumeObserverProtocol> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPVolumeObserverProtocol> delegate) { m_delegate = std::move(delegate); }

    void startObserveVolumeChangeEvents();
    void stopObserveVolumeChangeEvents();
    void suspendObserveVolumeChangeEvents();
    void resumeObserveVolumeButtonEvents();
    void volumeChangeNotification(const host::Notification& notification);

    double launchVolume() const { return m_launchVolume; }
    bool isObservingVolumeButtons() const { return m_isObservingVolumeButtons; }
    bool suspended() const { return m_suspended; }
    bool hasObservations() const { return m_volumeObserver.isActive(); }
    const std::shared_ptr<host::ui::VolumeView>& volumeView() const { return m_volumeView; }

    static constexpr double kStartDelay = 0.25;
    static constexpr std::int64_t kSettleMilliseconds = 99;

private:
    void scheduleObserving();
    void beginObserving();
    void endObserving();
    void removeObservations();
    std::int64_t nowMilliseconds() const;

    std::weak_ptr<MPVolumeObserverProtocol> m_delegate;
    std::shared_ptr<host::ui::VolumeView> m_volumeView;
    double m_launchVolume = 0;
    bool m_isObservingVolumeButtons = false;
    bool m_suspended = false;
    std::uint64_t m_startObserverTime = 0;
    const void* m_firstSender = nullptr;
    bool m_hasFirstSender = false;
    host::ObserverToken m_resignObserver;
    host::ObserverToken m_activeObserver;
    host::ObserverToken m_volumeObserver;
};
