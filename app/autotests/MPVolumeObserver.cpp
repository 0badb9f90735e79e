/*
 * One instance per environment, reached through weak pointers in every delayed and notification
 * callback. startObserveVolumeChangeEvents schedules beginObserving after kStartDelay.
 * beginObserving sets up the audio session, pins the reference volume and registers three
 * observations: resign, become active and volume change. Resign suspends: observing ends, but
 * m_suspended keeps the observations so that become-active can reschedule the start.
 * volumeChangeNotification reports each press and then restores the reference volume, so the next
 * press is seen as well.
 */
#include "app/autotests/MPVolumeObserver.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Value.h"
#include "host/media/AudioSession.h"
#include "host/media/MusicPlayer.h"
#include "host/ui/Application.h"
#include "host/ui/VolumeView.h"
#include "host/ui/Window.h"

#include <chrono>

MPVolumeObserver& MPVolumeObserver::sharedInstance()
{
    return host::AppEnvironment::current().singleton<MPVolumeObserver>();
}

MPVolumeObserver::MPVolumeObserver()
{
    // The volume view keeps the system's own volume display away while the keys are watched.
    m_volumeView = std::make_shared<host::ui::VolumeView>(host::ui::Rect{0, -100, 0, 0});
    if (auto* app = host::ui::Application::sharedIfExists()) {
        auto windows = app->windows();
        if (!windows.empty())
            windows.front()->addSubview(m_volumeView);
    }
}

MPVolumeObserver::~MPVolumeObserver() { host::RunLoop::main().cancelPerforms(this, "startObserving"); }

std::int64_t MPVolumeObserver::nowMilliseconds() const
{
    auto wall = host::AppEnvironment::current().clock().wallNow();
    return std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
}

void MPVolumeObserver::scheduleObserving()
{
    std::weak_ptr<MPVolumeObserver> weak = weak_from_this();
    host::RunLoop::main().performAfterDelay(this, "startObserving", host::Seconds(kStartDelay), [weak] {
        if (auto self = weak.lock())
            self->beginObserving();
    });
}

void MPVolumeObserver::startObserveVolumeChangeEvents() { scheduleObserving(); }

void MPVolumeObserver::beginObserving()
{
    // A second delayed start while already observing does nothing.
    if (m_isObservingVolumeButtons)
        return;
    m_isObservingVolumeButtons = true;
    auto& session = host::media::AudioSession::sharedInstance();
    if (auto set = session.setCategory(host::media::kAudioSessionCategoryAmbient); !set)
        LOG_WARN("volume observer: category refused: {}", set.error().reason);
    if (auto active = session.setActive(true); !active)
        LOG_WARN("volume observer: session not activated: {}", active.error().reason);
    auto& player = host::media::MusicPlayer::applicationMusicPlayer();
    m_launchVolume = player.volume();
    // For example, a volume of 1.0 becomes 0.95 and is written back, so volume up can still raise
    // it; 0.6 stays as it is and is not written.
    if (m_launchVolume <= 0)
        m_launchVolume = 0.05;
    else if (m_launchVolume >= 1)
        m_launchVolume = 0.95;
    if (m_launchVolume == 0.05 || m_launchVolume == 0.95)
        player.setVolume(m_launchVolume);
    // volumeChangeNotification ignores changes within kSettleMilliseconds of this time.
    m_startObserverTime = static_cast<std::uint64_t>(nowMilliseconds());
    // After a suspension the observations are still registered. The session and the reference
    // volume are then reset, but nothing is registered a second time.
    if (m_suspended || m_volumeObserver.isActive())
        return;
    std::weak_ptr<MPVolumeObserver> weak = weak_from_this();
    auto& center = host::NotificationCenter::defaultCenter();
    m_resignObserver = center.addObserver(std::string(host::device::kApplicationWillResignActiveNotification),
                                          [weak](const host::Notification&) {
                                              if (auto self = weak.lock())
                                                  self->suspendObserveVolumeChangeEvents();
                                          });
    m_activeObserver = center.addObserver(std::string(host::device::kApplicationDidBecomeActiveNotification),
                                          [weak](const host::Notification&) {
                                              if (auto self = weak.lock())
                                                  self->resumeObserveVolumeButtonEvents();
                                          });
    m_volumeObserver = center.addObserver(std::string(kSystemVolumeDidChangeNotification),
                                          [weak](const host::Notification& n) {
                                              if (auto self = weak.lock())
                                                  self->volumeChangeNotification(n);
                                          });
}

void MPVolumeObserver::removeObservations()
{
    m_resignObserver.remove();
    m_activeObserver.remove();
    m_volumeObserver.remove();
}

void MPVolumeObserver::endObserving()
{
    // During a suspension the observations are kept, so become-active still reaches
    // resumeObserveVolumeButtonEvents.
    if (!m_suspended)
        removeObservations();
    auto& session = host::media::AudioSession::sharedInstance();
    (void)session.setCategory(host::media::kAudioSessionCategoryAmbient);
    (void)session.setActive(false);
    m_isObservingVolumeButtons = false;
}

void MPVolumeObserver::stopObserveVolumeChangeEvents()
{
    // A start or resume still pending would otherwise begin observing for a watcher that has ended.
    host::RunLoop::main().cancelPerforms(this, "startObserving");
    if (m_isObservingVolumeButtons) {
        endObserving();
        return;
    }
    // Paused, or between a resume and its delayed start: the observations are still registered.
    removeObservations();
    m_suspended = false;
}

void MPVolumeObserver::suspendObserveVolumeChangeEvents()
{
    if (!m_isObservingVolumeButtons)
        return;
    m_suspended = true;
    endObserving();
}

void MPVolumeObserver::resumeObserveVolumeButtonEvents()
{
    if (!m_suspended)
        return;
    // m_suspended is cleared at once, before the delayed start runs; beginObserving then finds the
    // old observations still active and keeps them.
    scheduleObserving();
    m_suspended = false;
}

void MPVolumeObserver::volumeChangeNotification(const host::Notification& notification)
{
    // For example, if observing began at 10 000 ms, a change at 10 099 ms is ignored and one at 10
    // 100 ms is handled.
    if (nowMilliseconds() - static_cast<std::int64_t>(m_startObserverTime) <= kSettleMilliseconds)
        return;
    // The first non-null sender is remembered, and changes from any other sender are dropped.
    // Changes without a sender always go through.
    if (notification.object) {
        if (!m_hasFirstSender) {
            m_firstSender = notification.object;
            m_hasFirstSender = true;
        } else if (notification.object != m_firstSender) {
            return;
        }
    }
    const auto* value = host::value::find(notification.userInfo, kAudioVolumeKey);
    if (!value || !value->is_number())
        return;
    const double volume = value->get<double>();
    // A notification that carries the reference volume itself, such as one caused by the restore
    // below, does not count as a press.
    if (volume == m_launchVolume)
        return;
    host::media::MusicPlayer::applicationMusicPlayer().setVolume(m_launchVolume);
    // For example, with a reference of 0.5, a new volume of 0.5625 reports a press up (isAdd
    // true).
    if (auto d = m_delegate.lock())
        d->volumeButtonDidClick(*this, volume > m_launchVolume);
}
