// The camera capture path against the libraries it stands on, in one run:
//  - one second of high-preset frames (30 of 1280 x 720) through a running session into a frame
//    output, against drawing the same 30 scenes with cairo alone;
//  - a 5-s clip (150 frames) through the movie output, against encoding the same frames with the
//    movie writer (libavcodec's MPEG-4 encoder and libavformat) alone.
// The session's overhead (scheduling on the clock, the hand-over to the capture thread, delivery)
// should stay within 1.5x of the bare work: compare the pairs' times.
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureMovieFileOutput.h"
#include "host/media/CaptureScene.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureVideoDataOutput.h"
#include "host/media/MovieWriter.h"
#include "host/media/SampleBuffer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <vector>

namespace {

using namespace host::media;

class Counter : public CaptureVideoDataOutputSampleBufferDelegate {
public:
    void captureOutputDidOutputSampleBuffer(CaptureVideoDataOutput&, const SampleBufferPtr& b,
                                            const CaptureConnectionPtr&) override
    {
        frames += b->width() > 0 ? 1 : 0;
    }
    std::atomic<int> frames{0};
};

class Clip : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidFinishRecording(CaptureMovieFileOutput&, const std::filesystem::path&,
                                         const host::Error* e) override
    {
        done = true;
        failed = e != nullptr;
    }
    std::atomic<bool> done{false}, failed{false};
};

void BM_SessionFramesOneSecond(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    auto session = CaptureSession::create();
    session->setSessionPreset(CaptureSessionPreset::High);
    session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
    auto output = CaptureVideoDataOutput::create();
    session->addOutput(output);
    auto counter = std::make_shared<Counter>();
    output->setSampleBufferDelegate(counter, host::DispatchQueue::createSerial("bench frames"));
    session->startRunning();
    for (auto _ : state)
        env.advance(host::Seconds(1));
    state.counters["frames"] = benchmark::Counter(counter->frames.load(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SessionFramesOneSecond)->Unit(benchmark::kMillisecond);

void BM_BareCairoScenesOneSecond(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    auto device = CaptureDevice::defaultVideoDevice();
    std::vector<std::uint8_t> pixels(1280 * 720 * 4);
    long n = 0;
    for (auto _ : state)
        for (int i = 0; i < 30; ++i)
            CaptureScene::render(pixels.data(), 1280, 720, 1280 * 4, device->sceneParams(n++));
}
BENCHMARK(BM_BareCairoScenesOneSecond)->Unit(benchmark::kMillisecond);

void BM_SessionClipFiveSeconds(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    auto session = CaptureSession::create();
    session->setSessionPreset(CaptureSessionPreset::High);
    session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
    auto movie = CaptureMovieFileOutput::create();
    session->addOutput(movie);
    session->startRunning();
    const auto path = env.container().tmp() / "bench.mp4";
    for (auto _ : state) {
        auto clip = std::make_shared<Clip>();
        movie->startRecording(path, clip);
        env.advance(host::Seconds(5));
        movie->stopRecording();
        env.runUntilIdle();
        if (!clip->done || clip->failed)
            state.SkipWithError("the clip did not finish");
    }
}
BENCHMARK(BM_SessionClipFiveSeconds)->Unit(benchmark::kMillisecond);

void BM_BareEncoderClipFiveSeconds(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    auto device = CaptureDevice::defaultVideoDevice();
    std::vector<std::vector<std::uint8_t>> frames(150, std::vector<std::uint8_t>(1280 * 720 * 4));
    for (int i = 0; i < 150; ++i)
        CaptureScene::render(frames[i].data(), 1280, 720, 1280 * 4, device->sceneParams(i));
    const auto path = env.container().tmp() / "bare.mp4";
    for (auto _ : state) {
        MovieWriter writer;
        if (!writer.open(path, 1280, 720, 30).ok()) {
            state.SkipWithError("cannot open the movie");
            break;
        }
        for (int i = 0; i < 150; ++i)
            (void)writer.addFrame(frames[i].data(), 1280 * 4, i);
        (void)writer.finish();
    }
}
BENCHMARK(BM_BareEncoderClipFiveSeconds)->Unit(benchmark::kMillisecond);

} // namespace
