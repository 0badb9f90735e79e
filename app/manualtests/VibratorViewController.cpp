/*
 * Plays single vibrations for the operator and, in station mode, a chain of them started and
 * stopped by the station's operations. On load, each screen records itself in a per-environment
 * weak slot, which is how the older system's completion finds it, since that completion is a
 * static function without client data. A chain plays one vibration at a time, and each completion
 * waits kChainGap before starting the next. If m_stop is 1 at that point, the chain ends and both
 * m_stop and m_chainRunning are cleared. m_shaking reflects what the station asked for, while
 * m_chainRunning reflects what is still playing.
 */
#include "app/manualtests/VibratorViewController.h"

#include "app/core/SystemSettings.h"
#include "app/core/StationNotifications.h"
#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"

#include <charconv>

namespace {

// The loaded vibration screen of this environment (one process-wide reference on the phone).
struct CurrentVibratorScreen {
    std::weak_ptr<VibratorViewController> screen;
};

CurrentVibratorScreen& currentSlot()
{
    // There is one slot per environment, shared by every instance of this class.
    return host::AppEnvironment::current().singleton<CurrentVibratorScreen>();
}

} // namespace

VibratorViewController::VibratorViewController() = default;

VibratorViewController::~VibratorViewController() = default;

std::shared_ptr<VibratorViewController> VibratorViewController::current() { return currentSlot().screen.lock(); }

// System major version 9 and above play with a completion block; older versions register a
// completion for the sound id instead.
bool VibratorViewController::usesCompletionBlocks() const { return SystemSettings::systemMajorVersion() >= 9; }

void VibratorViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    LOG_INFO("VibratorViewController-viewDidLoad");
    initUI();
    // Registers this screen for soundCompleteCallback; any screen loaded later replaces it.
    currentSlot().screen = std::static_pointer_cast<VibratorViewController>(shared_from_this());
    m_shaking = false;
    m_stop = -1;
    m_soundID = host::device::kSystemSoundVibrate;
    // Outside station mode the phone vibrates once on opening; in station mode nothing plays until
    // operation 1012.
    if (!robotCheck())
        vibrate();
    else
        announceToStation();
}

void VibratorViewController::initUI()
{
    ViewController::setTitle(ZQLocalized("震动功能"));
    setTitle(ZQLocalized("震动功能"));
    setHintTitle(ZQLocalized("震动功能"));
    setCheckingHint(ZQLocalized("系统正在震动，请确认是否感受或听到震动"));
    setContentImage("zhendong");
    setAssistButtonTitle(ZQLocalized("再震一次"));
    loadNormalBtn();
}

void VibratorViewController::viewDidDisappear(bool animated)
{
    AppTestViewController::viewDidDisappear(animated);
    // A running chain ends at its next completion; with none running nothing is left pending.
    m_stop = m_chainRunning ? 1 : -1;
    m_shaking = false;
    // The slot is cleared only if it still points at this screen, so a screen loaded since then
    // keeps its registration.
    if (currentSlot().screen.lock().get() == this)
        currentSlot().screen.reset();
}

void VibratorViewController::testPass() { testPassWithType(TestResultType::Operator); }

void VibratorViewController::testFailed() { testFailedWithType(TestResultType::Operator); }

void VibratorViewController::vibrate()
{
    auto& phone = host::device::Handset::current();
    if (usesCompletionBlocks())
        phone.playSystemSound(m_soundID, [] {});
    else
        phone.playSystemSound(m_soundID);
}

void VibratorViewController::vibrateContinuous()
{
    // A pending stop is consumed here, before anything plays: the chain ends and m_stop returns to
    // -1.
    if (m_stop == 1) {
        m_stop = -1;
        m_chainRunning = false;
        return;
    }
    m_chainRunning = true;
    if (usesCompletionBlocks())
        playWithCompletion();
    else
        playWithRegisteredCompletion();
}

void VibratorViewController::playWithCompletion()
{
    std::weak_ptr<VibratorViewController> weak = std::static_pointer_cast<VibratorViewController>(shared_from_this());
    // The completion holds the screen weakly, so if the screen is gone when the gap ends, the
    // chain just stops.
    host::device::Handset::current().playSystemSound(m_soundID, [weak] {
        host::DispatchQueue::main().after(host::Seconds(kChainGap), [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            // The stop is checked here and again in vibrateContinuous; whichever sees it clears
            // it, so one stop request ends the chain exactly once.
            if (self->m_stop == 1) {
                self->m_stop = -1;
                self->m_chainRunning = false;
                return;
            }
            self->vibrateContinuous();
        });
    });
}

void VibratorViewController::playWithRegisteredCompletion()
{
    auto& phone = host::device::Handset::current();
    const unsigned soundId = m_soundID;
    // The completion captures only the sound id and passes no client data, so
    // soundCompleteCallback looks the screen up itself.
    phone.addSystemSoundCompletion(soundId, [soundId] { soundCompleteCallback(soundId, nullptr); });
    phone.playSystemSound(soundId);
}

void VibratorViewController::soundCompleteCallback(unsigned soundId, void*)
{
    auto screen = current();
    // With no loaded screen, or outside station mode, the completion disposes of the sound and
    // ends the chain instead of scheduling another vibration.
    if (!screen || !screen->robotCheck()) {
        LOG_INFO("soundCompleteCallback");
        stopAlertSoundWithSoundID(soundId);
        if (screen)
            screen->m_chainRunning = false;
        return;
    }
    // In station mode the next vibration comes 0.1 s later, and the screen is looked up again then
    // because it may have gone in between.
    host::DispatchQueue::main().after(host::Seconds(kChainGap), [soundId] {
        auto screen = current();
        if (!screen) {
            stopAlertSoundWithSoundID(soundId);
            return;
        }
        if (screen->m_stop == 1) {
            screen->m_stop = -1;
            screen->m_chainRunning = false;
            stopAlertSoundWithSoundID(soundId);
            return;
        }
        // Each round registers the completion again before it plays.
        screen->playWithRegisteredCompletion();
    });
}

void VibratorViewController::stopAlertSoundWithSoundID(unsigned soundId)
{
    host::device::Handset::current().disposeSystemSound(soundId);
}

void VibratorViewController::handlePCOperation(const host::Notification& notification)
{
    const auto operationId = host::value::intOf(notification.userInfo, kOperationIdKey);
    // Both 1012 and 1007 are answered 1, including a 1012 that arrives while already shaking and
    // changes nothing; any other operation is answered 2.
    int result = 1;
    if (operationId == kOperationStart) {
        if (!m_shaking) {
            m_shaking = true;
            // A chain still winding down after a stop simply goes on; otherwise a new one starts.
            if (m_chainRunning)
                m_stop = -1;
            else
                vibrateContinuous();
        }
    } else if (operationId == kOperationStop) {
        // A stop without a running chain is answered and cleared, so that it cannot swallow the next start.
        m_stop = m_chainRunning ? 1 : -1;
        m_shaking = false;
    } else {
        result = 2;
    }
    replyToOperation(notification.userInfo, result);
}
