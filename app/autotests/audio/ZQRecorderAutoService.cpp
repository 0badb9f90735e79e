/*
 * Records 0.3 s from the microphone into Documents/RecordFile/ZJRecordAuto.wav and passes when
 * that file can be played back. startTest waits for microphone permission and runs check on the
 * main queue. check configures the session and starts the lazily built recorder. 0.3 s later, on
 * the main queue, it stops the recorder and plays the file first under PlayAndRecord, then under
 * Playback. Recorder and player stay cached in members until stopTest releases them, so the second
 * play reuses the first player.
 */
#include "app/autotests/audio/ZQRecorderAutoService.h"

#include "app/baselib/KelvoiOSSystem.h"
#include "app/sharedui/HUDCategory.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/media/AudioSession.h"

using namespace host::media;

namespace {
constexpr double kRecordSeconds = 0.3;
constexpr double kHudSeconds = 2.0;
} // namespace

// Cancels performs registered on this. The recording delay uses a dispatch-queue timer and relies
// on its weak pointer instead.
ZQRecorderAutoService::~ZQRecorderAutoService() { host::RunLoop::main().cancelAllPerforms(this); }

void ZQRecorderAutoService::startTest()
{
    std::weak_ptr<ZQRecorderAutoService> weak = std::static_pointer_cast<ZQRecorderAutoService>(shared_from_this());
    KelvoiOSSystem::authMic([weak](bool granted) {
        host::DispatchQueue::main().async([weak, granted] {
            auto self = weak.lock();
            if (!self)
                return;
            // Denied permission fails without touching the audio session.
            if (granted)
                self->check();
            else
                self->testFailed();
        });
    });
}

void ZQRecorderAutoService::setAudioSession()
{
    auto& session = AudioSession::sharedInstance();
    // Each failure shows a 2.0 s error HUD and logs, but setup carries on and check never reads
    // the outcome.
    if (auto r = session.setCategory(kAudioSessionCategoryPlayAndRecord); !r.ok()) {
        HUDCategory::showErrorWithStatus("set category failed", kHudSeconds);
        LOG_ERROR("set category failed {}", r.error().reason);
    }
    if (auto r = session.setMode(kAudioSessionModeDefault); !r.ok()) {
        HUDCategory::showErrorWithStatus("set mode failed", kHudSeconds);
        LOG_ERROR("set mode failed {}", r.error().reason);
    }
    if (auto r = session.setActive(true); !r.ok()) {
        HUDCategory::showErrorWithStatus("set session failed", kHudSeconds);
        LOG_ERROR("set session failed {}", r.error().reason);
    }
}

void ZQRecorderAutoService::check()
{
    setAudioSession();
    auto recorder = audioRecorder();
    if (!recorder) {
        testFailed();
        return;
    }
    // A recorder that will not start is stopped and the test fails at once.
    if (!recorder->record()) {
        recorder->stop();
        testFailed();
        return;
    }
    std::weak_ptr<ZQRecorderAutoService> weak = std::static_pointer_cast<ZQRecorderAutoService>(shared_from_this());
    host::DispatchQueue::main().after(host::Seconds(kRecordSeconds), [weak] {
        auto self = weak.lock();
        // If the service is gone or stopTest has released the recorder, the block ends without a
        // verdict.
        if (!self || !self->m_audioRecorder)
            return;
        self->m_audioRecorder->stop();
        // The first play, under PlayAndRecord, must start. It is then stopped and rewound, and the
        // verdict rests on whether playback under Playback starts.
        if (!self->playWith(kAudioSessionCategoryPlayAndRecord)) {
            self->testFailed();
            return;
        }
        self->stopPlay();
        if (self->playWith(kAudioSessionCategoryPlayback))
            self->testPass();
        else
            self->testFailed();
    });
}

std::filesystem::path ZQRecorderAutoService::recordFileDirecroryPath() const
{
    return host::AppEnvironment::current().container().documents() / "RecordFile";
}

std::filesystem::path ZQRecorderAutoService::getRecorderFile() const
{
    const auto dir = recordFileDirecroryPath();
    std::error_code ec;
    // Errors go into ec and are ignored; a directory that already exists is not an error.
    std::filesystem::create_directories(dir, ec);
    return dir / "ZJRecordAuto.wav";
}

nlohmann::json ZQRecorderAutoService::getAudioSettingWithCAF() const
{
    // No format key: the file's extension decides the format.
    nlohmann::json settings = nlohmann::json::object();
    settings[kAVEncoderAudioQualityKey] = 0;
    settings[kAVEncoderBitRateKey] = 16;
    settings[kAVNumberOfChannelsKey] = 2;
    // 44100 Hz, 2 channels, 16-bit little-endian interleaved integer samples.
    settings[kAVSampleRateKey] = 44100.0;
    settings[kAVLinearPCMBitDepthKey] = 16;
    settings[kAVLinearPCMIsNonInterleaved] = false;
    settings[kAVLinearPCMIsFloatKey] = false;
    settings[kAVLinearPCMIsBigEndianKey] = false;
    return settings;
}

std::shared_ptr<AudioRecorder> ZQRecorderAutoService::audioRecorder()
{
    if (m_audioRecorder)
        return m_audioRecorder;
    const auto file = getRecorderFile();
    std::error_code ec;
    // A file left from an earlier run is removed first, with errors ignored, so the recording does
    // not start from old data.
    std::filesystem::remove(file, ec);
    auto recorder = AudioRecorder::create(file, getAudioSettingWithCAF());
    if (!recorder.ok()) {
        LOG_ERROR("创建录音机对象时发生错误，错误信息：{}", recorder.error().reason);
        return nullptr;
    }
    m_audioRecorder = recorder.value();
    m_audioRecorder->setMeteringEnabled(true);
    return m_audioRecorder;
}

std::shared_ptr<AudioPlayer> ZQRecorderAutoService::audioPlayer()
{
    if (m_audioPlayer)
        return m_audioPlayer;
    // Built from the recorded file on first use, which check reaches only after stopping the
    // recorder; later calls get the cached player.
    auto player = AudioPlayer::create(getRecorderFile());
    if (!player.ok()) {
        LOG_ERROR("创建播放器过程中发生错误，错误信息：{}", player.error().reason);
        return nullptr;
    }
    m_audioPlayer = player.value();
    m_audioPlayer->setNumberOfLoops(0);
    return m_audioPlayer;
}

bool ZQRecorderAutoService::playWith(std::string_view category)
{
    auto player = audioPlayer();
    if (!player) {
        LOG_ERROR("播放器初始化异常");
        return false;
    }
    auto& session = AudioSession::sharedInstance();
    if (auto r = session.setCategory(category); !r.ok()) {
        LOG_ERROR("设置会话失败{}", r.error().reason);
        return false;
    }
    LOG_INFO("设置会话Category成功");
    if (auto r = session.setActive(true); !r.ok()) {
        LOG_ERROR("切换session error : {}", r.error().reason);
        return false;
    }
    if (!player->prepareToPlay())
        return false;
    return player->play();
}

void ZQRecorderAutoService::stopPlay()
{
    // Only a playing player is stopped and rewound to 0, so the next playWith starts from the
    // beginning.
    if (m_audioPlayer && m_audioPlayer->isPlaying()) {
        LOG_INFO("stopPlay");
        m_audioPlayer->stop();
        m_audioPlayer->setCurrentTime(0);
    }
}

void ZQRecorderAutoService::stopTest()
{
    // Releasing both members makes a later check build a new recorder, which deletes the old file
    // first.
    m_audioRecorder.reset();
    if (m_audioPlayer)
        m_audioPlayer->stop();
    m_audioPlayer.reset();
}
