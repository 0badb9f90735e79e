/*
 * Tests the simulated handset audio path. Bundle sounds must decode to their length and pitch. The
 * session routes output by category, override and headphones, and grants a preferred rate only
 * when it is supported. Microphones hear a playing sound unless configured as broken. Players loop
 * and notify their delegate. Recorders write real WAV files, refuse settings they cannot honour,
 * and report endings and write failures on the main queue. Each test gets a fresh environment from
 * the fixture, changes handset state through JSON patches, and moves playback and recording
 * forward by advancing the environment.
 */
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/media/AudioCapture.h"
#include "host/media/AudioEngine.h"
#include "host/media/AudioPlayer.h"
#include "host/media/AudioRecorder.h"
#include "host/media/AudioSession.h"
#include "host/media/RollingFft.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <mutex>

namespace {

using namespace host::media;
using nlohmann::json;

class AudioPathTest : public ::testing::Test {
protected:
    // Applies a JSON patch to the current handset. A rejected patch fails the test with its
    // reason.
    void apply(const json& patch)
    {
        auto applied = host::device::Handset::current().apply(patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }
    // Resolves a main-bundle resource. A missing one fails the test and yields an empty path.
    std::filesystem::path sound(const char* name, const char* ext)
    {
        auto path = host::Bundle::main().pathForResource(name, ext);
        EXPECT_TRUE(path) << name;
        return path.value_or("");
    }
    host::ScopedAppEnvironment env;
};

TEST_F(AudioPathTest, TheBundleSoundsDecodeToTheirLengthAndTone)
{
    // Each bundle file with its expected length and tone. An hz of 0 marks silence.
    struct Case {
        const char* name;
        const char* ext;
        double seconds;
        double hz;
    } cases[] = {
        {"hz2000", "mp3", 2.0, 2000}, {"audio1000", "mp3", 3.0, 1000}, {"1KHZ-10s", "mp3", 10.0, 1000},
        {"mute", "mp3", 1.0, 0},      {"MuteChecker", "caf", 0.2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decodeSoundFile(sound(c.name, c.ext));
        ASSERT_TRUE(decoded.ok()) << decoded.error().reason;
        const auto& d = decoded.value();
        EXPECT_EQ(d.sampleRate, 44100);
        // MP3 frames pad the start and end by a few milliseconds.
        EXPECT_NEAR(static_cast<double>(d.samples.size()) / d.sampleRate, c.seconds, 0.06);
        // Silent files must keep every sample below 0.001 in magnitude.
        if (c.hz == 0) {
            for (float s : d.samples)
                ASSERT_LT(std::fabs(s), 1e-3f);
            continue;
        }
        // Zero crossings in the middle second count the tone.
        const std::size_t from = d.samples.size() / 2 - 22050;
        int crossings = 0;
        for (std::size_t i = from + 1; i < from + 44100; ++i)
            if ((d.samples[i - 1] < 0) != (d.samples[i] < 0))
                ++crossings;
        // A sine crosses zero twice per cycle, so a 1000 Hz tone gives about 2000 crossings over
        // 44100 samples. Half the count is compared with hz, within 2.
        EXPECT_NEAR(crossings / 2.0, c.hz, 2);
    }
    // A file that does not exist gives an error.
    EXPECT_FALSE(decodeSoundFile(env.container().tmp() / "missing.wav").ok());
}

TEST_F(AudioPathTest, RouteFollowsHeadphonesCategoryAndOverride)
{
    auto& session = AudioSession::sharedInstance();
    // The default route is the speaker. PlayAndRecord moves it to the receiver, the speaker
    // override moves it back, and plugged headphones take precedence over the override.
    EXPECT_EQ(session.currentOutputPort(), "Speaker");
    ASSERT_TRUE(session.setCategory(kAudioSessionCategoryPlayAndRecord).ok());
    EXPECT_EQ(session.currentOutputPort(), "Receiver");
    ASSERT_TRUE(session.overrideOutputAudioPort(AudioPortOverride::Speaker).ok());
    EXPECT_EQ(session.currentOutputPort(), "Speaker");
    host::device::Handset::current().plugHeadphones(true);
    EXPECT_EQ(session.currentOutputPort(), "Headphones");
    host::device::Handset::current().plugHeadphones(false);
    // Changing the category clears the override, so with headphones removed, playback routes to
    // the speaker.
    ASSERT_TRUE(session.setCategory(kAudioSessionCategoryPlayback).ok());
    EXPECT_EQ(session.outputOverride(), AudioPortOverride::None);
    EXPECT_EQ(session.currentOutputPort(), "Speaker");
}

TEST_F(AudioPathTest, APreferredRateIsGrantedOnlyWhenSupported)
{
    auto& session = AudioSession::sharedInstance();
    // The handset runs at 48000 Hz and supports 44100 and 48000. A supported preference is
    // granted, and the unsupported 22050 leaves 48000.
    apply({{"audio", {{"sampleRate", 48000}, {"supportedSampleRates", {44100, 48000}}}}});
    EXPECT_EQ(session.sampleRate(), 48000);
    ASSERT_TRUE(session.setPreferredSampleRate(44100).ok());
    EXPECT_EQ(session.sampleRate(), 44100);
    ASSERT_TRUE(session.setPreferredSampleRate(22050).ok());
    EXPECT_EQ(session.sampleRate(), 48000);
    // The render cycle: the preferred duration, capped by the largest slice.
    ASSERT_TRUE(session.setPreferredIOBufferDuration(0.1).ok());
    // The rate is 48000 here. A duration of 0.1 s would be 4800 frames and is capped at 4096,
    // while 0.01 s gives exactly 480.
    EXPECT_EQ(session.framesPerCycle(), 4096);
    ASSERT_TRUE(session.setPreferredIOBufferDuration(0.01).ok());
    EXPECT_EQ(session.framesPerCycle(), 480);
}

// Follows the strongest frequency of what one microphone hears.
struct Listener : RollingFftDelegate, AudioCaptureDelegate {
    // Created after the listener, because RollingFft takes the listener as its delegate.
    std::unique_ptr<RollingFft> fft;
    // Guards peaks between fftUpdated and the test's reads after advancing.
    std::mutex mutex;
    std::vector<float> peaks;
    void hasAudioReceived(const float* const* buffers, std::size_t frames, int) override
    {
        // Only the first channel's frames reach the FFT.
        fft->computeFFT(buffers[0], frames);
    }
    void fftUpdated(RollingFft&, float hz) override
    {
        std::lock_guard lock(mutex);
        peaks.push_back(hz);
    }
};

TEST_F(AudioPathTest, EachMicrophoneHearsThePlayerThroughItsCouplingUnlessBroken)
{
    // Only the Back microphone is marked broken, so it must report 0 Hz while Bottom and Front
    // follow the 1000 Hz tone.
    apply({{"audio", {{"microphones", {{"Back", {{"broken", true}}}}}}}});
    auto player = AudioPlayer::create(sound("audio1000", "mp3"));
    ASSERT_TRUE(player.ok());
    struct Probe {
        std::string source;
        std::shared_ptr<Listener> listener = std::make_shared<Listener>();
        std::unique_ptr<AudioCapture> capture;
    };
    std::vector<Probe> probes(3);
    probes[0].source = "Bottom";
    probes[1].source = "Front";
    probes[2].source = "Back";
    for (auto& p : probes) {
        // A 4096-sample window at 44100 Hz puts bins about 10.8 Hz apart, which fits the 11 Hz
        // tolerance used below.
        p.listener->fft = std::make_unique<RollingFft>(4096, 44100, p.listener);
        p.capture = std::make_unique<AudioCapture>(p.listener);
        // Picks the input device whose data source matches the probe's name.
        for (const auto& device : AudioCapture::inputDevices())
            if (device.dataSource == p.source)
                p.capture->setDevice(device);
        p.capture->startFetchingAudio();
    }
    ASSERT_TRUE(player.value()->play());
    env.advance(host::Seconds(1));
    for (auto& p : probes) {
        SCOPED_TRACE(p.source);
        std::lock_guard lock(p.listener->mutex);
        // At least 8 peaks must have arrived after one simulated second, and the last one is
        // checked.
        ASSERT_GE(p.listener->peaks.size(), 8u);
        const float last = p.listener->peaks.back();
        if (p.source == "Back")
            EXPECT_EQ(last, 0.0f);
        else
            EXPECT_NEAR(last, 1000, 11);
        p.capture->stopFetchingAudio();
    }
    // Playback went out of the speaker at a level above 0.05, and nothing went through the
    // receiver.
    EXPECT_GT(host::device::Handset::current().playedAudioLevels()["Speaker"], 0.05);
    EXPECT_EQ(host::device::Handset::current().playedAudioLevels().count("Receiver"), 0u);
}

TEST_F(AudioPathTest, APlayerLoopsAsToldAndTellsItsDelegateAtTheEnd)
{
    struct Delegate : AudioPlayerDelegate {
        int finished = 0;
        void audioPlayerDidFinishPlaying(AudioPlayer&, bool ok) override { finished += ok; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto player = AudioPlayer::create(sound("MuteChecker", "caf")).value();
    player->setDelegate(delegate);
    player->setNumberOfLoops(2); // three plays of 0.2 s
    ASSERT_TRUE(player->play());
    // At 0.5 s the third pass, from 0.4 to 0.6 s, is still playing. By 0.8 s all 0.6 s are done,
    // and the delegate has been told once, with success.
    env.advance(host::Seconds(0.5));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(delegate->finished, 0);
    env.advance(host::Seconds(0.3));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(delegate->finished, 1);
}

TEST_F(AudioPathTest, RecorderWritesARealWavAtItsSettingsAndRefusesWhatItCannotHonour)
{
    const auto path = env.container().tmp() / "voice.wav";
    // Asks for 16 kHz mono 16-bit PCM at a .wav path. The file header read back below must match
    // these settings.
    auto recorder = AudioRecorder::create(path, {{kAVSampleRateKey, 16000}, {kAVNumberOfChannelsKey, 1},
                                                 {kAVLinearPCMBitDepthKey, 16}, {kAVEncoderBitRateKey, 16}});
    ASSERT_TRUE(recorder.ok()) << recorder.error().reason;
    // The operator speaks a 500 Hz tone into the room while it records.
    std::vector<float> voice(44100);
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] = 0.4f * static_cast<float>(std::sin(2 * 3.14159265358979 * 500 * static_cast<double>(i) / 44100));
    host::device::Handset::current().speakIntoRoom(voice, 44100);
    ASSERT_TRUE(recorder.value()->record());
    env.advance(host::Seconds(0.5));
    recorder.value()->stop();
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 0.5 s at 16000 Hz is 8000 frames, allowed to be off by 1600.
    EXPECT_NEAR(static_cast<double>(info.frames), 16000 * 0.5, 16000 * 0.1);
    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f); // the voice, not silence

    struct Case {
        const char* name;
        const char* file;
        json settings;
    } refused[] = {
        {"AAC into a WAV file", "a.wav", {{kAVFormatIDKey, kAudioFormatIdMPEG4AAC}}},
        {"nine channels", "b.wav", {{kAVNumberOfChannelsKey, 9}}},
        {"no channels", "c.wav", {{kAVNumberOfChannelsKey, 0}}},
        {"a rate below 8000", "d.wav", {{kAVSampleRateKey, 4000}}},
        {"a rate above 192000", "e.wav", {{kAVSampleRateKey, 384000}}},
        {"an unknown container", "f.xyz", json::object()},
        {"a 12-bit depth", "g.wav", {{kAVLinearPCMBitDepthKey, 12}}},
    };
    // Each setting must be refused at create, before anything is recorded: a format the WAV
    // container cannot hold, channel counts of 0 or 9, rates of 4000 or 384000, an unknown
    // extension, and a 12-bit depth.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(AudioRecorder::create(env.container().tmp() / c.file, c.settings).ok());
    }
}

// Records every delegate call in order: the success flag of each finish and the reason of each
// encode error.
class RecorderEvents : public AudioRecorderDelegate {
public:
    void audioRecorderDidFinishRecording(AudioRecorder&, bool successfully) override { finished.push_back(successfully); }
    void audioRecorderEncodeErrorDidOccur(AudioRecorder&, const host::Error& error) override
    {
        errors.push_back(error.reason);
    }
    std::vector<bool> finished;
    std::vector<std::string> errors;
};

TEST_F(AudioPathTest, TheRecordersDelegateHearsOfTheEndOnTheMainQueue)
{
    auto events = std::make_shared<RecorderEvents>();
    auto recorder = AudioRecorder::create(env.container().tmp() / "end.wav", {{kAVNumberOfChannelsKey, 1}}).value();
    recorder->setDelegate(events);
    // A stop before any record has nothing to close, so no finish event arrives even after the
    // queue runs.
    recorder->stop();
    env.runUntilIdle();
    EXPECT_TRUE(events->finished.empty()) << "nothing was open";
    ASSERT_TRUE(recorder->record());
    env.advance(host::Seconds(0.2));
    recorder->stop();
    // When stop returns, the event is still pending. Only runUntilIdle delivers it, once, with
    // success.
    EXPECT_TRUE(events->finished.empty()) << "told on the main queue, not inside stop";
    env.runUntilIdle();
    EXPECT_EQ(events->finished, std::vector<bool>{true});
    EXPECT_TRUE(events->errors.empty());
}

TEST_F(AudioPathTest, AWriteThatFailsEndsTheRecordingAndIsReportedOnce)
{
    // The file may not grow past 16 KiB: about 0.2 s of 44100 Hz mono 16-bit samples.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Ignoring SIGXFSZ keeps the process alive when a write passes the file-size limit, so the
    // write returns an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto events = std::make_shared<RecorderEvents>();
    auto recorder = AudioRecorder::create(env.container().tmp() / "full.wav", {{kAVNumberOfChannelsKey, 1}}).value();
    recorder->setDelegate(events);
    ASSERT_TRUE(recorder->record());
    // One second of audio passes the 16 KiB limit after about 0.2 s, so the recorder must have
    // stopped itself by now.
    env.advance(host::Seconds(1.0));
    const bool recordingAfterFailure = recorder->isRecording();
    recorder->stop();
    // The limit and the signal handler are restored before the queue runs. The delegate then sees
    // exactly one error and one unsuccessful finish.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    env.runUntilIdle();
    EXPECT_FALSE(recordingAfterFailure);
    EXPECT_EQ(events->errors.size(), 1u);
    EXPECT_EQ(events->finished, std::vector<bool>{false});
}

} // namespace
