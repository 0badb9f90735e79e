/*
 * Turns mute-switch probes, volume-observer callbacks and screenshot notifications into event
 * codes for a weakly held delegate. Build the service with create(): wire() needs shared_from_this
 * and makes the service the delegate of both shared singletons. keyTestServiceStart and
 * keyTestServiceEnd bracket a run. Between them, the periodic probe reschedules itself under the
 * name "check" until the static s_stop is set.
 */
#include "app/autotests/KeyTestService.h"

#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

#include <chrono>

bool KeyTestService::s_stop = false;

std::shared_ptr<KeyTestService> KeyTestService::create()
{
    auto service = std::make_shared<KeyTestService>();
    service->wire();
    return service;
}

// m_curDate is the creation time, which starts the settle period that isMuted checks.
KeyTestService::KeyTestService() : m_curDate(host::AppEnvironment::current().clock().now()) {}

KeyTestService::~KeyTestService() { host::RunLoop::main().cancelPerforms(this, "check"); }

void KeyTestService::wire()
{
    auto self = std::static_pointer_cast<KeyTestService>(shared_from_this());
    MuteSwitchDetector::sharedInstance().setDelegate(std::weak_ptr<MuteSwitchDetectorDelegate>(self));
    MPVolumeObserver::sharedInstance().setDelegate(std::weak_ptr<MPVolumeObserverProtocol>(self));
}

void KeyTestService::keyTestServiceStart()
{
    s_stop = false;
    // With headphones plugged in, no periodic probe is armed; only the single probe below runs.
    if (!Util::isHeadphonePlugin()) {
        std::weak_ptr<KeyTestService> weak = std::static_pointer_cast<KeyTestService>(shared_from_this());
        host::RunLoop::main().performAfterDelay(this, "check", host::Seconds(kProbeInterval), [weak] {
            if (auto self = weak.lock())
                self->check();
        });
    }
    if (auto d = m_delegate.lock())
        d->updatePromptInfo();
    MuteSwitchDetector::sharedInstance().detectMuteSwitch();
    MPVolumeObserver::sharedInstance().startObserveVolumeChangeEvents();
    std::weak_ptr<KeyTestService> weak = std::static_pointer_cast<KeyTestService>(shared_from_this());
    m_screenshotObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationUserDidTakeScreenshotNotification), [weak](const host::Notification& n) {
            if (auto self = weak.lock())
                self->takeScreen(n);
        });
}

void KeyTestService::check()
{
    if (s_stop)
        return;
    MuteSwitchDetector::sharedInstance().detectMuteSwitch();
    std::weak_ptr<KeyTestService> weak = std::static_pointer_cast<KeyTestService>(shared_from_this());
    // Each probe arms the next, so one call stays pending at a time. keyTestServiceEnd and the
    // destructor remove it by name.
    host::RunLoop::main().performAfterDelay(this, "check", host::Seconds(kProbeInterval), [weak] {
        if (auto self = weak.lock())
            self->check();
    });
}

void KeyTestService::keyTestServiceEnd()
{
    s_stop = true;
    host::RunLoop::main().cancelPerforms(this, "check");
    MuteSwitchDetector::sharedInstance().resetMuteSwitch();
    MPVolumeObserver::sharedInstance().stopObserveVolumeChangeEvents();
    m_screenshotObserver.remove();
}

void KeyTestService::isMuted(bool muted)
{
    // Answers within kMuteSettle of creation are dropped. The first later answer becomes the
    // baseline, and each later answer that differs from it reports code 3. The baseline itself
    // never changes.
    const auto since = host::AppEnvironment::current().clock().now() - m_curDate;
    if (std::chrono::duration<double>(since).count() < kMuteSettle)
        return;
    if (!m_isCheckMute) {
        m_isMuted = muted;
        m_isCheckMute = true;
        return;
    }
    if (muted != m_isMuted) {
        if (auto d = m_delegate.lock())
            d->eventAction(3);
    }
}

void KeyTestService::volumeButtonDidClick(MPVolumeObserver&, bool isAdd)
{
    if (auto d = m_delegate.lock())
        d->eventAction(isAdd ? 1 : 2);
}

void KeyTestService::takeScreen(const host::Notification&)
{
    if (auto d = m_delegate.lock())
        d->eventAction(4);
}
