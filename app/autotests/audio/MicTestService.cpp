/*
 * Runs the loudspeaker-then-receiver tone check. startTest resets the three sub-results, registers
 * the service as tone listener and calls action, which routes output to the speaker, starts the
 * duplex input path that feeds ATFftAnalysis, and plays hz2000.mp3 at full volume. Each detected
 * frequency comes back through checkHZ. The first tone marks the speaker good, drops the speaker
 * override, re-arms the watchdog and, 0.2 s later, lets a second tone confirm the receiver. The
 * one-second watchdog (detectionVoice) fails a phase that gets no tone, and verdicts arrive 1.0 s
 * late as main run loop performs that stopTest cancels.
 */
#include "app/autotests/audio/MicTestService.h"

#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/media/AudioSession.h"
#include "host/ui/Slider.h"
#include "host/ui/VolumeView.h"

using namespace host::media;

namespace {

// Watchdog ticks are 1.0 s apart and detectionVoice counts them in m_duration, so its fail point
// at count 4 lands about 5 s after each (re)start.
constexpr double kWatchdogInterval = 1.0;
constexpr double kVerdictDelay = 1.0;
// Tones heard during these 0.2 s after the switch to the receiver only set the Handset key and
// cannot pass the test.
constexpr double kReceiverArmDelay = 0.2;
constexpr int kToneLoops = 5;

// Matches integer frequencies within 4 Hz of 2000 or 1835: 1996 to 2004 is a tone, 2005 is not.
bool isTone(int hz) { return std::abs(hz - 2000) < 5 || std::abs(hz - 1835) < 5; }

} // namespace

MicTestService::MicTestService() = default;

MicTestService::~MicTestService()
{
    // Drops any pending startTestReceiver, testPass or testFailed perform, whose lambdas capture
    // the raw this.
    host::RunLoop::main().cancelAllPerforms(this);
}

void MicTestService::startTest()
{
    Util::saveForKeyWithIntValue(kMicrophoneResultKey, 2);
    Util::saveForKeyWithIntValue(kLoudspeakerResultKey, 2);
    Util::saveForKeyWithIntValue(kHandsetResultKey, 2);
    mHasGotResult = false;
    mRetryCount = 0;
    // The speaker and receiver flags tell checkHZ which phase it is in, so clearing them starts at
    // the loudspeaker phase.
    m_isSpeakerOk = false;
    m_isReceiverOk = false;
    m_isReceiverTestCanStart = false;

    // shared_from_this needs the service to be owned by a shared_ptr. The analyser only gets a
    // weak listener, so it does not keep the service alive.
    auto self = std::static_pointer_cast<MicTestService>(shared_from_this());
    ATFftAnalysis::shared().start(std::weak_ptr<ATToneListener>(self));
    // Created before action runs, because startSoundSessionIO returns early without it.
    m_soundSessionIO = std::make_shared<ATSoundSessionIO>();

    std::weak_ptr<MicTestService> weak = self;
    // Each KEY_VIVIRA_OTHER post, such as the one handleRouteChange sends, reruns action.
    m_otherObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kKeyViviraOther), [weak](const host::Notification& n) {
            if (auto s = weak.lock())
                s->startTest(&n);
        });
    m_routeObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kAudioSessionRouteChangeNotification), [weak](const host::Notification& n) {
            if (auto s = weak.lock())
                s->handleRouteChange(n);
        });
    // The watchdog starts before the tone, so a missing or failed player still ends in a failure
    // after about 5 s.
    startWatchdog();
    startTest(nullptr);
}

void MicTestService::startTest(const host::Notification*) { action(); }

void MicTestService::action()
{
    // m_hasAction is cleared only by stopAction, so while a tone phase is running, notifications
    // cannot restart the player.
    if (m_hasAction)
        return;
    m_duration = 0;
    m_hasAction = true;
    auto& session = AudioSession::sharedInstance();
    (void)session.setCategory(kAudioSessionCategoryPlayAndRecord);
    (void)session.setActive(true);
    (void)session.setCategory(kAudioSessionCategoryPlayAndRecord);
    (void)session.overrideOutputAudioPort(AudioPortOverride::Speaker);
    (void)session.setActive(true);
    startSoundSessionIO();
    // The old player is dropped first. If the resource is missing or creation fails, no tone plays
    // and only the watchdog ends the run.
    m_audioPlayer.reset();
    if (auto path = host::Bundle::main().pathForResource("hz2000", "mp3")) {
        auto player = AudioPlayer::create(*path);
        if (player.ok()) {
            m_audioPlayer = player.value();
            m_audioPlayer->setDelegate(std::static_pointer_cast<MicTestService>(shared_from_this()));
            m_audioPlayer->setVolume(1.0f);
            m_audioPlayer->setNumberOfLoops(kToneLoops);
            m_audioPlayer->prepareToPlay();
        } else {
            LOG_ERROR("hz2000.mp3: {}", player.error().reason);
        }
    }
    // Queued on the main queue, so on the main thread the volume change runs after action has
    // already called play.
    adjustVolumeToMax();
    if (m_audioPlayer)
        m_audioPlayer->play();
}

void MicTestService::startSoundSessionIO()
{
    // Each step returns silently on failure, and then no input block is installed on this path.
    if (!m_soundSessionIO)
        return;
    if (!m_soundSessionIO->prepareSoundProcessingGraph(nullptr))
        return;
    if (!m_soundSessionIO->startSoundProcessing(nullptr))
        return;
    std::weak_ptr<ATFftAnalysis> analysis = ATFftAnalysis::sharedPtr();
    // Runs on the audio input thread. Once ATFftAnalysis is gone, it returns 0 instead of
    // forwarding samples.
    m_soundSessionIO->setInBlock([analysis](const float* left, const float* right, std::uint32_t frames) -> OSStatus {
        auto a = analysis.lock();
        return a ? a->micInputSampleHandler(left, right, frames) : 0;
    });
}

void MicTestService::stopSoundSessionIO()
{
    if (!m_soundSessionIO)
        return;
    // The graph is disposed only after a successful stop; a failed stop leaves it prepared.
    if (m_soundSessionIO->stopSoundProcessing(nullptr))
        m_soundSessionIO->disposeSoundProcessingGraph(nullptr);
}

void MicTestService::checkHZ(int hz)
{
    // Once a verdict is scheduled, every later frequency is ignored and m_curHZ keeps the last
    // value seen before it.
    if (m_isEnd)
        return;
    m_curHZ = hz;
    if (!isTone(hz))
        return;
    Util::saveForKeyWithIntValue(kMicrophoneResultKey, 1);
    if (!m_isSpeakerOk) {
        LOG_INFO("麦克风和喇叭: tone heard from the loudspeaker ({} Hz)", hz);
        m_isSpeakerOk = true;
        Util::saveForKeyWithIntValue(kLoudspeakerResultKey, 1);
        if (m_soundSessionIO)
            m_soundSessionIO->stopSoundProcessing(nullptr);
        // Clearing the speaker override moves the tone off the loudspeaker; the input path is then
        // restarted on the new route.
        auto& session = AudioSession::sharedInstance();
        (void)session.overrideOutputAudioPort(AudioPortOverride::None);
        (void)session.setActive(true);
        startSoundSessionIO();
        adjustVolumeToMax();
        m_isReceiverTestCanStart = false;
        // Restarting the watchdog with m_duration at 0 gives the receiver phase its own 5 s before
        // detectionVoice fails it.
        stopWatchdog();
        m_duration = 0;
        startWatchdog();
        host::RunLoop::main().performAfterDelay(this, "startTestReceiver", host::Seconds(kReceiverArmDelay),
                                                [this] { startTestReceiver(); });
        return;
    }
    if (!m_isReceiverOk) {
        // Handset is written on any tone in this phase, even before the 0.2 s arm delay has
        // passed. Only a tone after arming ends the test.
        Util::saveForKeyWithIntValue(kHandsetResultKey, 1);
        if (!m_isReceiverTestCanStart)
            return;
        LOG_INFO("麦克风和喇叭: tone heard from the receiver ({} Hz)", hz);
        m_isReceiverOk = true;
        m_isEnd = true;
        if (m_audioPlayer)
            m_audioPlayer->stop();
        stopWatchdog();
        scheduleVerdict(true);
    }
}

void MicTestService::startTestReceiver() { m_isReceiverTestCanStart = true; }

void MicTestService::startWatchdog()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    // Repeats every 1.0 s until stopWatchdog. keep holds a strong reference for the call while one
    // can still be had.
    m_timer = host::Timer::scheduled(host::Seconds(kWatchdogInterval), true, [this, weak](host::Timer&) {
        auto keep = weak.lock();
        detectionVoice();
    });
}

void MicTestService::stopWatchdog()
{
    if (m_timer)
        m_timer->invalidate();
}

void MicTestService::detectionVoice()
{
    // Post-increment, so the first tick sees n = 0. Ticks 0 to 3 only count, and the fifth tick,
    // about 5 s in, decides.
    const int n = m_duration++;
    if (n < 4)
        return;
    // Neither phase finished by then, so the tone stops and a failure is scheduled.
    if (!m_isEnd) {
        if (m_audioPlayer)
            m_audioPlayer->stop();
        scheduleVerdict(false);
        m_isEnd = true;
        stopWatchdog();
        return;
    }
    // Reached only when ticks keep arriving after m_isEnd is set. From n = 8 on, it schedules a
    // failure as well.
    if (n >= 8) {
        if (m_audioPlayer)
            m_audioPlayer->stop();
        m_isEnd = true;
        stopWatchdog();
        m_timer.reset();
        scheduleVerdict(false);
    }
}

void MicTestService::scheduleVerdict(bool pass)
{
    auto& loop = host::RunLoop::main();
    if (pass)
        loop.performAfterDelay(this, "testPass", host::Seconds(kVerdictDelay), [this] { testPass(); });
    else
        loop.performAfterDelay(this, "testFailed", host::Seconds(kVerdictDelay), [this] { testFailed(); });
}

void MicTestService::testPass() { BaseTestService::testPass(); }

void MicTestService::testFailed() { BaseTestService::testFailed(); }

void MicTestService::handleRouteChange(const host::Notification&)
{
    // Called on the route thread. The notification goes out from the main queue, so the restart it
    // causes can never race stopTest and start a tone after the verdict.
    const auto outputs = AudioSession::sharedInstance().currentRouteOutputs();
    // Only the first output of the new route is checked, and an empty route counts as no
    // headphones.
    const bool headphones = !outputs.empty() && outputs.front() == host::device::kAudioPortHeadphones;
    host::DispatchQueue::main().async([headphones] {
        host::NotificationCenter::defaultCenter().post(kKeyViviraOther,
                                                       headphones ? &kVIVIRAHeadphonesYes : &kVIVIRAHeadphonesNo);
    });
}

void MicTestService::adjustVolumeToMax()
{
    // The application cannot set the system volume itself: a system volume view's slider set to 1.0,
    // with its touch-up-inside actions sent, does it.
    host::DispatchQueue::main().async([] {
        auto volumeView = std::make_shared<host::ui::VolumeView>();
        for (const auto& view : volumeView->subviews()) {
            // Only subviews with that type name that are also sliders are changed; otherwise the
            // block does nothing.
            if (view->typeName() != "MPVolumeSlider")
                continue;
            if (auto* slider = dynamic_cast<host::ui::Slider*>(view.get())) {
                slider->setValue(1.0, true);
                slider->sendActionsForControlEvents(host::ui::ControlEvent::TouchUpInside);
            }
        }
    });
}

double MicTestService::getVolumeLevel() const { return host::device::Handset::current().outputVolume(); }

void MicTestService::stopAction()
{
    // Clearing m_hasAction lets a later KEY_VIVIRA_OTHER post start a new tone phase.
    if (!m_hasAction)
        return;
    m_duration = 0;
    if (m_audioPlayer)
        m_audioPlayer->stop();
    m_hasAction = false;
    if (m_soundSessionIO)
        m_soundSessionIO->stopSoundProcessing(nullptr);
}

void MicTestService::stopRecord()
{
    auto& session = AudioSession::sharedInstance();
    (void)session.setCategory(kAudioSessionCategoryPlayAndRecord);
    (void)session.overrideOutputAudioPort(AudioPortOverride::None);
    (void)session.setActive(false);
}

void MicTestService::stopTest()
{
    // Both observers are removed, so route changes and KEY_VIVIRA_OTHER posts can no longer call
    // action once the test stops.
    m_routeObserver.remove();
    stopAction();
    if (m_audioPlayer)
        m_audioPlayer->stop();
    stopWatchdog();
    m_otherObserver.remove();
    stopSoundSessionIO();
    auto& loop = host::RunLoop::main();
    // Pending verdicts are cancelled, so one scheduled just before stopTest never reaches
    // BaseTestService.
    loop.cancelPerforms(this, "testPass");
    loop.cancelPerforms(this, "testFailed");
}
