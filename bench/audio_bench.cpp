// The tone detector, each against a baseline measured in the same run:
//  - one 8192-sample window's analysis (Blackman window, transform, power, strongest bin) against
//    FFTW's transform alone of the same window with the same plan flags: the target is at most 1.3x;
//  - the whole detection at full speed: the 2 kHz tone played through the route, the coupling and the
//    noise of the acoustic path, the DC filter and the conversion of the duplex unit, and the
//    analysis; the counter x_real_time (seconds of sound per second) has a target of at least 1000.
#include "app/autotests/audio/ATFftAnalysis.h"
#include "app/autotests/audio/ATSoundSessionIO.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/media/AudioEngine.h"
#include "host/media/AudioPlayer.h"
#include "host/media/AudioSession.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<float> tone(std::size_t n)
{
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 2000 * static_cast<double>(i) / 44100));
    return out;
}

void BM_FftwTransformAlone(benchmark::State& state)
{
    constexpr int n = 8192;
    float* in = fftwf_alloc_real(n);
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    const auto signal = tone(n);
    std::copy(signal.begin(), signal.end(), in);
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out[371][0]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_FftwTransformAlone);

void BM_WindowAnalysis(benchmark::State& state)
{
    constexpr std::uint32_t n = ATFftAnalysis::kFftPoints;
    auto context = createFftContext(n);
    const auto signal = tone(n);
    std::vector<float> window(n);
    for (std::uint32_t i = 0; i < n; ++i)
        window[i] = static_cast<float>(0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / n) +
                                       0.08 * std::cos(4 * std::numbers::pi * i / n));
    int hz = 0;
    for (auto _ : state) {
        hz = analyseWindow(*context, signal.data(), window.data());
        benchmark::DoNotOptimize(hz);
    }
    state.counters["hz"] = hz;
}
BENCHMARK(BM_WindowAnalysis);

void BM_WholeDetection(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    auto& phone = host::device::Handset::current();
    (void)phone.apply({{"audio", {{"microphones", {{"Bottom", {{"noise", 0.01}}}}}}}});
    auto analysis = ATFftAnalysis::sharedPtr();
    struct Count : ATToneListener {
        int heard = 0;
        void checkHZ(int hz) override { heard += std::abs(hz - 2000) < 5; }
    };
    auto listener = std::make_shared<Count>();
    analysis->start(listener);
    auto io = std::make_shared<ATSoundSessionIO>();
    if (!io->prepareSoundProcessingGraph(nullptr) || !io->startSoundProcessing(nullptr)) {
        state.SkipWithError("the audio path did not start");
        return;
    }
    io->setInBlock([analysis](const float* l, const float* r, std::uint32_t n) {
        return analysis->micInputSampleHandler(l, r, n);
    });
    (void)host::media::AudioSession::sharedInstance().overrideOutputAudioPort(host::media::AudioPortOverride::Speaker);
    auto player = host::media::AudioPlayer::create(*host::Bundle::main().pathForResource("hz2000", "mp3")).value();
    player->setNumberOfLoops(-1);
    player->play();
    auto& engine = host::media::AudioEngine::shared();
    const auto context = host::media::AudioEngine::currentContext();
    double seconds = 0;
    for (auto _ : state) {
        engine.renderCycle(context);
        seconds += static_cast<double>(context.frames) / context.rate;
        env.runUntilIdle();
    }
    state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["tones_heard"] = listener->heard;
    player->stop();
    io->stopSoundProcessing(nullptr);
    io->disposeSoundProcessingGraph(nullptr);
}
BENCHMARK(BM_WholeDetection);

} // namespace
