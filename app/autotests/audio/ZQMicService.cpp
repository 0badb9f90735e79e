/*
 * Runs one microphone check per test. startTest waits for microphone permission, then on the main
 * queue runs check and arms a timeout. check picks the capture device by data source, creates a
 * rolling FFT that hasAudioReceived feeds from the audio thread, and starts the 1 kHz tone,
 * stopping it after 2.0 s. fftUpdated hops each strongest frequency to the main queue and collects
 * it in m_fArr while the tone plays; the first update after playback ends runs caculateResult
 * once. m_fft is shared with the audio thread through atomic load and store.
 */
#include "app/autotests/audio/ZQMicService.h"

#include "app/baselib/KelvoiOSSystem.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/media/AudioSession.h"

#include <cmath>
#include <cstdio>
#include <limits>

using namespace host::media;

namespace {
// FFT window of 4096 samples; at a 48000 Hz stream this gives bins about 11.7 Hz wide.
constexpr std::size_t kWindow = 4096;
constexpr double kTimeout = 5.0;
constexpr double kTonePlay = 2.0;
} // namespace

ZQMicService::ZQMicService(std::string orientation, std::string startLog)
    : m_orientation(std::move(orientation)), m_startLog(std::move(startLog))
{
}

// Each subclass only fixes the data source name and the start log format, whose {} receives
// "-[startTest]".
ZQMicFrontService::ZQMicFrontService() : ZQMicService("Front", "{}") {}

ZQMicBackService::ZQMicBackService() : ZQMicService("Back", "后置麦克风{}") {}

ZQMicService::~ZQMicService()
{
    LOG_INFO("~ZQMicService");
    // Cancels the handleTimeout and delayStopPlay performs, which capture a weak pointer but are
    // keyed on this.
    host::RunLoop::main().cancelAllPerforms(this);
}

void ZQMicService::startTest()
{
    LOG_INFO(fmt::runtime(m_startLog), "-[startTest]");
    std::weak_ptr<ZQMicService> weak = std::static_pointer_cast<ZQMicService>(shared_from_this());
    // The reply is handed to the main queue before the service is touched.
    KelvoiOSSystem::authMic([weak](bool granted) {
        host::DispatchQueue::main().async([weak, granted] {
            auto self = weak.lock();
            if (!self)
                return;
            // Denied permission fails at once, with no timeout armed.
            if (!granted) {
                LOG_ERROR("not get auth");
                self->testFailed();
                return;
            }
            // Queued behind the current block, so the 5.0 s timeout is armed after check has run.
            // It is keyed on the raw pointer, so stopTest can cancel it.
            host::DispatchQueue::main().async([weak] {
                if (auto s = weak.lock())
                    host::RunLoop::main().performAfterDelay(s.get(), "handleTimeout", host::Seconds(kTimeout),
                                                            [weak] {
                                                                if (auto t = weak.lock())
                                                                    t->handleTimeout();
                                                            });
            });
            self->check();
        });
    });
}

void ZQMicService::check()
{
    auto& session = AudioSession::sharedInstance();
    if (auto r = session.setCategory(kAudioSessionCategoryPlayAndRecord); !r.ok())
        LOG_ERROR("Error setting up audio session category: {}", r.error().reason);
    if (auto r = session.setActive(true); !r.ok())
        LOG_ERROR("Error setting up audio session active: {}", r.error().reason);
    auto self = std::static_pointer_cast<ZQMicService>(shared_from_this());
    m_microphone = std::make_unique<AudioCapture>(std::weak_ptr<AudioCaptureDelegate>(self));
    bool found = false;
    for (const auto& device : AudioCapture::inputDevices()) {
        // Takes the first device whose data source equals the orientation. Without a match, the
        // capture keeps its current device and the test still runs.
        if (device.dataSource == m_orientation) {
            m_microphone->setDevice(device);
            found = true;
            break;
        }
    }
    if (!found)
        LOG_ERROR("can't find mic");
    LOG_INFO("current Input {}", m_microphone->device().dataSource);
    // Published with atomic_store because hasAudioReceived reads the pointer with atomic_load on
    // the audio thread.
    std::atomic_store(&m_fft, std::make_shared<RollingFft>(kWindow, m_microphone->streamSampleRate(),
                                                           std::weak_ptr<RollingFftDelegate>(self)));
    m_fArr.clear();
    // Set before play, so peaks from the first buffers are collected. If the tone cannot start,
    // this stays true, no delayStopPlay is scheduled, and the run ends at the timeout unless the
    // player reports finishing.
    m_playing = true;
    if (playMusic()) {
        std::weak_ptr<ZQMicService> weak = self;
        host::RunLoop::main().performAfterDelay(this, "delayStopPlay", host::Seconds(kTonePlay), [weak] {
            if (auto s = weak.lock())
                s->delayStopPlay();
        });
        LOG_INFO("api播放成功");
    } else {
        LOG_ERROR("api播放失败");
    }
    m_microphone->startFetchingAudio();
}

bool ZQMicService::playMusic()
{
    auto path = host::Bundle::main().pathForResource("audio1000", "mp3");
    // A missing resource becomes an error with code -43, so both failures take the same log path.
    auto player = path ? AudioPlayer::create(*path) : host::ErrorOr<std::shared_ptr<AudioPlayer>>(host::Error{-43, "no audio1000.mp3"});
    if (!player.ok()) {
        LOG_ERROR("AVAudioPlayer {}", player.error().reason);
        return false;
    }
    auto p = player.value();
    p->setDelegate(std::static_pointer_cast<ZQMicService>(shared_from_this()));
    p->setVolume(1.0f);
    p->setNumberOfLoops(0);
    // Stored before prepare and play, so stopTest can stop it even when they fail.
    m_audioPlayer = p;
    if (!p->prepareToPlay()) {
        LOG_ERROR("prepareToPlay fail");
        return false;
    }
    if (!p->play()) {
        LOG_ERROR("play fail");
        return false;
    }
    return true;
}

void ZQMicService::delayStopPlay()
{
    // Clearing m_playing ends the collection, and the next FFT update triggers the verdict.
    m_playing = false;
    if (m_audioPlayer)
        m_audioPlayer->stop();
}

void ZQMicService::audioPlayerDidFinishPlaying(AudioPlayer&, bool successfully)
{
    LOG_INFO("audioPlayerDidFinishPlaying {}", successfully ? 1 : 0);
    m_playing = false;
}

void ZQMicService::hasAudioReceived(const float* const* buffers, std::size_t frames, int)
{
    // Audio thread: the FFT lives until stopTest, which first stops the fetching.
    if (auto fft = std::atomic_load(&m_fft))
        fft->computeFFT(buffers[0], frames);
}

void ZQMicService::fftUpdated(RollingFft& fft, float)
{
    // Called on the audio thread; only the frequency value is carried to the main queue.
    const float hz = fft.maxFrequency();
    std::weak_ptr<ZQMicService> weak = std::static_pointer_cast<ZQMicService>(shared_from_this());
    host::DispatchQueue::main().async([weak, hz] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->m_playing) {
            self->m_fArr.push_back(hz);
            return;
        }
        // m_hasCalculate lets the calculation run only once, and clearing the FFT delegate stops
        // further updates.
        if (self->m_hasCalculate)
            return;
        self->m_hasCalculate = true;
        if (self->m_fft)
            self->m_fft->setDelegate({});
        self->caculateResult();
    });
}

void ZQMicService::caculateResult()
{
    float max = 0;
    float min = std::numeric_limits<float>::infinity();
    // A peak within 5 Hz of 1000 Hz counts as a pass. min starts at infinity, so the first peak
    // sets it.
    for (float v : m_fArr) {
        if (std::fabs(v - 1000.0f) < 5.0f)
            ++m_passSoundCheckCount;
        max = std::max(max, v);
        min = std::min(min, v);
    }
    // Example: 42 of 50 peaks near 1000 Hz give a rate of 0.84. With no peaks, 0/0 gives NaN,
    // which fails the rate test, and max minus min is negative infinity, so the run fails.
    const float rate = static_cast<float>(m_passSoundCheckCount) / static_cast<float>(m_fArr.size());
    char line[160];
    std::snprintf(line, sizeof line, "_passCount = %ld _fArr.count = %lu rate = %.3f", static_cast<long>(m_passSoundCheckCount),
                  static_cast<unsigned long>(m_fArr.size()), static_cast<double>(rate));
    LOG_INFO("{}", line);
    std::snprintf(line, sizeof line, "min = %.3f max = %.3f", static_cast<double>(min), static_cast<double>(max));
    LOG_INFO("{}", line);
    // A rate above 0.8 passes; otherwise a spread above 200 Hz passes, e.g. peaks from 900 to 1150
    // Hz give 250.
    if (rate > 0.8f) {
        std::snprintf(line, sizeof line, "passing rate is %.2f%%", static_cast<double>(rate * 100));
        LOG_INFO("{}", line);
        testPass();
    } else if (max - min > 200) {
        LOG_INFO("max diff is over 200");
        testPass();
    } else {
        testFailed();
    }
}

void ZQMicService::handleTimeout()
{
    LOG_INFO("handleTimeout");
    // Runs 5.0 s after the timeout was armed, unless stopTest cancelled it.
    testFailed();
}

void ZQMicService::stopTest()
{
    // Stop the fetching before the FFT goes: the audio thread is done with both afterwards.
    host::RunLoop::main().cancelPerforms(this, "handleTimeout");
    host::RunLoop::main().cancelPerforms(this, "delayStopPlay");
    // The capture stops first, then the FFT is cleared with an atomic store that matches the audio
    // thread's load, and the capture object is released last.
    if (m_microphone)
        m_microphone->stopFetchingAudio();
    if (m_audioPlayer)
        m_audioPlayer->stop();
    std::atomic_store(&m_fft, std::shared_ptr<RollingFft>());
    m_microphone.reset();
}
