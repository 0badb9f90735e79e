#pragma once
// The tone detector of the microphone, speaker and receiver test: the strongest frequency of every
// 8192 captured samples, sent to the current test service on the main queue, and the three-page
// waveform history the oscilloscope draws.
//
// Threads: the context and accumulator are made on the main thread (FFTW's planner is not
// thread-safe) and taken over by the audio thread at the start of its next block, so a new start never
// pulls them from under a block in use; the replaced ones are freed on the main thread. The history
// pages are atomics: the oscilloscope reads them while the audio thread writes, and neither waits.
#include "host/media/AudioTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The FFT context: the plan for N points, its buffers and the power of each bin.
struct FftContext {
    FftContext(std::uint32_t n);
    ~FftContext();
    FftContext(const FftContext&) = delete;
    FftContext& operator=(const FftContext&) = delete;

    std::uint32_t n;
    void* setup = nullptr;  // the plan
    float* input = nullptr; // N real samples
    void* spectrum = nullptr; // N/2 + 1 complex values
    std::vector<float> power; // N/2
};

// A context for n points (a power of two). Main thread.
std::unique_ptr<FftContext> createFftContext(std::uint32_t n);
// The power of each of the N/2 bins, |X_k|²/N² (bin 0 holds the DC and Nyquist terms together, as
// the packed real transform does), of n samples (n must be the context's). Any thread.
const float* fftPowerSpectrum(FftContext& context, const float* input, std::uint32_t n);
// The same after multiplying the input by window sample by sample.
const float* fftPowerSpectrumWindowed(FftContext& context, const float* input, const float* window, std::uint32_t n);

// One 8192-point window's analysis: multiply by the window, transform, power into the context, and
// the frequency of the strongest bin as frequencyOf reports it (in one pass over the bins).
int analyseWindow(FftContext& context, const float* input, const float* window);

// Who hears the detected frequencies (the test service), on the main thread.
class ATToneListener {
public:
    virtual ~ATToneListener() = default;
    virtual void checkHZ(int hz) = 0;
};

class ATFftAnalysis : public std::enable_shared_from_this<ATFftAnalysis> {
public:
    static constexpr std::uint32_t kFftPoints = 8192;
    static constexpr std::size_t kHistoryLength = 10240;
    static constexpr int kHistoryPages = 3;

    // The process's analysis state (one per environment).
    static ATFftAnalysis& shared();
    static std::shared_ptr<ATFftAnalysis> sharedPtr();
    ATFftAnalysis();
    ~ATFftAnalysis();

    // Main thread: points the detector at the service and gives it a new context and accumulator
    // (taken over at the next block), count 0.
    void start(std::weak_ptr<ATToneListener> service);

    // The unit's block (audio thread): accumulate, analyse every 8192 samples, write the history.
    host::media::OSStatus micInputSampleHandler(const float* left, const float* right, std::uint32_t frames);

    void prepareWaveformHistory();
    void shiftWaveformHistory();
    int historyLength() const { return m_historyLength.load(); }
    std::uint32_t historyWritePosition() const { return m_writePosition.load(); }
    // A copy of page p (0 current, 1 previous, 2 the one before); empty before the history exists.
    std::vector<float> historyPage(int page) const;
    // The window (8192-point Blackman, full), made on the first analysis.
    const std::vector<float>& window() const { return m_window; }

    // The frequency reported for a power spectrum of 8192 points: the first strongest bin of
    // power[1 …] (bin 0 cleared), times 22050/4096, in single precision, truncated.
    static int frequencyOf(float* power);

private:
    struct Analysis {
        std::unique_ptr<FftContext> context;
        std::vector<float> accumulator;
        std::uint32_t count = 0;
    };
    void analyse(Analysis& a);

    std::weak_ptr<ATToneListener> m_service; // main thread
    std::atomic<Analysis*> m_pending{nullptr};
    std::unique_ptr<Analysis> m_current;     // audio thread
    std::vector<float> m_window;             // audio thread
    std::array<std::unique_ptr<std::atomic<float>[]>, kHistoryPages> m_pages;
    std::atomic<int> m_historyLength{0};
    std::atomic<std::uint32_t> m_writePosition{0};
};
