/*
 * Keeps a rolling window of the latest samples and transforms it with a single-precision FFTW
 * real-to-complex plan after each buffer. It hands the strongest bin's frequency to a weakly held
 * delegate.
 */
#include "host/media/RollingFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace host::media {

namespace {
std::mutex g_planner; // FFTW's planner is process-wide and not thread-safe
}

RollingFft::RollingFft(std::size_t windowSize, double sampleRate, std::weak_ptr<RollingFftDelegate> delegate)
    : m_size(std::max<std::size_t>(2, windowSize)), m_rate(sampleRate), m_delegate(std::move(delegate)),
      m_window(m_size, 0.0f)
{
    std::lock_guard lock(g_planner);
    m_in = fftwf_alloc_real(m_size);
    // A real transform of n samples yields n/2 + 1 complex bins.
    m_out = fftwf_alloc_complex(m_size / 2 + 1);
    m_plan = fftwf_plan_dft_r2c_1d(static_cast<int>(m_size), m_in, static_cast<fftwf_complex*>(m_out), FFTW_ESTIMATE);
}

RollingFft::~RollingFft()
{
    std::lock_guard lock(g_planner);
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    fftwf_free(m_in);
    fftwf_free(m_out);
}

void RollingFft::setDelegate(std::weak_ptr<RollingFftDelegate> delegate)
{
    std::lock_guard lock(m_delegateMutex);
    m_delegate = std::move(delegate);
}

void RollingFft::computeFFT(const float* buffer, std::size_t frames)
{
    if (!buffer || frames == 0)
        return;
    // The window slides: a 4-sample window [a b c d] given [e f] becomes [c d e f]. A buffer at
    // least m_size long keeps only its last m_size samples.
    if (frames >= m_size) {
        std::memcpy(m_window.data(), buffer + (frames - m_size), m_size * sizeof(float));
    } else {
        std::memmove(m_window.data(), m_window.data() + frames, (m_size - frames) * sizeof(float));
        std::memcpy(m_window.data() + (m_size - frames), buffer, frames * sizeof(float));
    }
    // The plan is bound to m_in, so the window is copied there each time.
    std::memcpy(m_in, m_window.data(), m_size * sizeof(float));
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    const auto* out = static_cast<const fftwf_complex*>(m_out);
    std::size_t best = 0;
    float bestPower = -1;
    // Bin m_size/2 is left out. Because bestPower starts at -1, a silent window reports bin 0,
    // which is 0 Hz.
    for (std::size_t k = 0; k < m_size / 2; ++k) {
        const float p = out[k][0] * out[k][0] + out[k][1] * out[k][1];
        if (p > bestPower) {
            bestPower = p;
            best = k;
        }
    }
    // For example, bin 10 of a 1024-sample window at 44100 Hz gives about 430.66 Hz.
    m_maxFrequency = static_cast<float>(static_cast<double>(best) * m_rate / static_cast<double>(m_size));
    std::shared_ptr<RollingFftDelegate> d;
    {
        std::lock_guard lock(m_delegateMutex);
        // The delegate is copied under the lock and called outside it.
        d = m_delegate.lock();
    }
    if (d)
        d->fftUpdated(*this, m_maxFrequency);
}

} // namespace host::media
