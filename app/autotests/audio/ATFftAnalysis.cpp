/*
 * Finds the dominant tone in the microphone's left channel and keeps a paged history of its
 * waveform. start builds a fresh FFT context and accumulator on the main thread and passes it over
 * through an atomic pointer. The audio callback swaps that in between blocks and fills the
 * accumulator; when it is full, it runs a Blackman-windowed transform, posts the peak frequency to
 * the listener's checkHZ on main, and starts over. The same callback appends every sample to
 * history page 0, shifting the pages down when page 0 fills, and historyPage copies a page for
 * readers.
 */
#include "app/autotests/audio/ATFftAnalysis.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// The plan is bound to these input and spectrum buffers, so each execute reads input and writes
// the n/2+1 complex bins of spectrum.
FftContext::FftContext(std::uint32_t points) : n(points), power(points / 2, 0.0f)
{
    input = fftwf_alloc_real(n);
    spectrum = fftwf_alloc_complex(n / 2 + 1);
    setup = fftwf_plan_dft_r2c_1d(static_cast<int>(n), input, static_cast<fftwf_complex*>(spectrum), FFTW_ESTIMATE);
}

FftContext::~FftContext()
{
    fftwf_destroy_plan(static_cast<fftwf_plan>(setup));
    fftwf_free(input);
    fftwf_free(spectrum);
}

std::unique_ptr<FftContext> createFftContext(std::uint32_t n) { return std::make_unique<FftContext>(n); }

namespace {

const float* powerOf(FftContext& c)
{
    fftwf_execute(static_cast<fftwf_plan>(c.setup));
    const auto* x = static_cast<const fftwf_complex*>(c.spectrum);
    const std::uint32_t half = c.n / 2;
    // |X_k|²/N², as the packed transform scaled by 1/(2N) gives it; its bin 0 packs DC and Nyquist.
    const float scale = 1.0f / static_cast<float>(c.n);
    float* power = c.power.data();
    const float dc = x[0][0] * scale, nyquist = x[half][0] * scale;
    power[0] = dc * dc + nyquist * nyquist;
    // Only bins 1 to half−1 are filled here; bin half has already been folded into power[0].
    for (std::uint32_t k = 1; k < half; ++k) {
        const float re = x[k][0] * scale, im = x[k][1] * scale;
        power[k] = re * re + im * im;
    }
    return power;
}

} // namespace

const float* fftPowerSpectrum(FftContext& context, const float* input, std::uint32_t n)
{
    // A length other than the context's returns nullptr, because the buffers and plan are sized
    // for n.
    if (n != context.n)
        return nullptr;
    std::memcpy(context.input, input, n * sizeof(float));
    return powerOf(context);
}

const float* fftPowerSpectrumWindowed(FftContext& context, const float* input, const float* window, std::uint32_t n)
{
    if (n != context.n)
        return nullptr;
    for (std::uint32_t i = 0; i < n; ++i)
        context.input[i] = input[i] * window[i];
    return powerOf(context);
}

int analyseWindow(FftContext& c, const float* input, const float* window)
{
    const std::uint32_t n = c.n;
    float* in = c.input;
    for (std::uint32_t i = 0; i < n; ++i)
        in[i] = input[i] * window[i];
    fftwf_execute(static_cast<fftwf_plan>(c.setup));
    const auto* x = static_cast<const float*>(c.spectrum); // re, im pairs
    const std::uint32_t half = n / 2;
    const float scale2 = 1.0f / (static_cast<float>(n) * static_cast<float>(n));
    float* power = c.power.data();
    // Power in a loop the compiler vectorises, then the greatest value, then its first bin. Bin 0 (DC
    // and Nyquist) is cleared, so it wins only when every bin is zero.
    power[0] = 0;
    for (std::uint32_t k = 1; k < half; ++k) {
        const float re = x[2 * k], im = x[2 * k + 1];
        power[k] = (re * re + im * im) * scale2;
    }
    float lanes[8] = {};
    // Lane j keeps the largest of power[j], power[j+8] and so on, and the eight lanes are then
    // reduced to one.
    for (std::uint32_t k = 0; k < half; k += 8)
        for (std::uint32_t j = 0; j < 8; ++j)
            lanes[j] = power[k + j] > lanes[j] ? power[k + j] : lanes[j];
    float best = 0;
    for (float v : lanes)
        best = std::max(best, v);
    std::uint32_t index = 0;
    // best is a value copied out of power, so the scan stops at its first occurrence; if bins 5
    // and 9 both hold best, the result is bin 5.
    if (best > 0)
        while (power[index] != best)
            ++index;
    // Worked: bin 100 gives 100 × 22050 / 4096 ≈ 538.3, which is truncated to 538.
    const float frequency = static_cast<float>(index) * (1.0f / 4096.0f) * 22050.0f;
    return static_cast<int>(frequency);
}

ATFftAnalysis& ATFftAnalysis::shared() { return host::AppEnvironment::current().singleton<ATFftAnalysis>(); }

std::shared_ptr<ATFftAnalysis> ATFftAnalysis::sharedPtr()
{
    return host::AppEnvironment::current().singletonPtr<ATFftAnalysis>();
}

ATFftAnalysis::ATFftAnalysis() = default;

// A start the audio thread never took over is freed here.
ATFftAnalysis::~ATFftAnalysis() { delete m_pending.exchange(nullptr); }

void ATFftAnalysis::start(std::weak_ptr<ATToneListener> service)
{
    m_service = std::move(service);
    auto fresh = std::make_unique<Analysis>();
    fresh->context = createFftContext(kFftPoints);
    fresh->accumulator.assign(kFftPoints, 0.0f);
    // A start that the audio thread has not taken yet is simply replaced.
    delete m_pending.exchange(fresh.release());
}

// Uses the same peak rule as analyseWindow, but on the caller's array, which it changes by zeroing
// power[0]; ties keep the lower bin because the comparison is strict.
int ATFftAnalysis::frequencyOf(float* power)
{
    power[0] = 0;
    const std::uint32_t half = kFftPoints / 2;
    std::uint32_t index = 0;
    for (std::uint32_t k = 1; k < half; ++k)
        if (power[k] > power[index])
            index = k;
    const float frequency = static_cast<float>(index) * (1.0f / 4096.0f) * 22050.0f;
    return static_cast<int>(frequency);
}

void ATFftAnalysis::analyse(Analysis& a)
{
    // The Blackman window is built on first use, on whichever thread calls analyse.
    if (m_window.empty()) {
        m_window.resize(kFftPoints);
        const double n = kFftPoints;
        for (std::uint32_t i = 0; i < kFftPoints; ++i)
            m_window[i] = static_cast<float>(0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / n) +
                                             0.08 * std::cos(4 * std::numbers::pi * i / n));
    }
    const int hz = analyseWindow(*a.context, a.accumulator.data(), m_window.data());
    // Captured weakly, so a frequency posted to main keeps neither the analysis nor the listener
    // alive.
    std::weak_ptr<ATFftAnalysis> weak = weak_from_this();
    host::DispatchQueue::main().async([weak, hz] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto service = self->m_service.lock())
            service->checkHZ(hz);
    });
    // Each window is analysed once and refilled from zero; samples in a block beyond the one that
    // filled the window are not carried into the next window.
    a.count = 0;
    std::fill(a.accumulator.begin(), a.accumulator.end(), 0.0f);
}

host::media::OSStatus ATFftAnalysis::micInputSampleHandler(const float* left, const float*, std::uint32_t frames)
{
    // A new start is taken over here, between blocks; the old one goes back to the main thread.
    if (Analysis* fresh = m_pending.exchange(nullptr)) {
        // Releasing the old analysis on main means its FFT buffers and plan are not freed inside
        // the audio callback.
        auto old = std::move(m_current);
        m_current.reset(fresh);
        if (old)
            host::DispatchQueue::main().async([old = std::shared_ptr<Analysis>(std::move(old))] {});
    }
    prepareWaveformHistory();
    if (m_current && left) {
        Analysis& a = *m_current;
        if (a.count < kFftPoints) {
            const std::uint32_t take = std::min(frames, kFftPoints - a.count);
            std::memcpy(a.accumulator.data() + a.count, left, take * sizeof(float));
            a.count += take;
        }
        if (a.count >= kFftPoints)
            analyse(a);
    }
    if (!left)
        return 0;
    std::uint32_t position = m_writePosition.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // When page 0 is full the pages shift and writing restarts at 0, so page 1 holds the last
        // full page and page 2 the one before it.
        if (position >= kHistoryLength) {
            shiftWaveformHistory();
            position = 0;
        }
        m_pages[0][position++].store(left[i], std::memory_order_relaxed);
    }
    m_writePosition.store(position, std::memory_order_release);
    return 0;
}

void ATFftAnalysis::prepareWaveformHistory()
{
    // Allocates and zeroes the pages once; the release store publishes them to historyPage's
    // acquire load, which sees zero until then.
    if (m_historyLength.load() == static_cast<int>(kHistoryLength))
        return;
    for (auto& page : m_pages) {
        page = std::make_unique<std::atomic<float>[]>(kHistoryLength);
        for (std::size_t i = 0; i < kHistoryLength; ++i)
            page[i].store(0.0f, std::memory_order_relaxed);
    }
    m_historyLength.store(static_cast<int>(kHistoryLength), std::memory_order_release);
}

void ATFftAnalysis::shiftWaveformHistory()
{
    // Page 1 is copied into page 2 before page 0 overwrites page 1.
    for (std::size_t i = 0; i < kHistoryLength; ++i)
        m_pages[2][i].store(m_pages[1][i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (std::size_t i = 0; i < kHistoryLength; ++i)
        m_pages[1][i].store(m_pages[0][i].load(std::memory_order_relaxed), std::memory_order_relaxed);
}

std::vector<float> ATFftAnalysis::historyPage(int page) const
{
    // Before the pages exist, or for a page outside 0 to kHistoryPages−1, the result is empty.
    if (page < 0 || page >= kHistoryPages || m_historyLength.load(std::memory_order_acquire) == 0)
        return {};
    std::vector<float> out(kHistoryLength);
    for (std::size_t i = 0; i < kHistoryLength; ++i)
        out[i] = m_pages[static_cast<std::size_t>(page)][i].load(std::memory_order_relaxed);
    return out;
}
