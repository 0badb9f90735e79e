#pragma once
// A rolling FFT: keeps the most recent windowSize samples and, after every buffer it is given,
// transforms them and reports the frequency of the strongest bin (bin index × sample rate ÷ window
// size) to its delegate, on the thread that gave the buffer. The plan is made in the constructor,
// which must run on the main thread (FFTW's planner is not thread-safe); computing runs anywhere.
#include <memory>
#include <mutex>
#include <vector>

namespace host::media {

class RollingFft;

class RollingFftDelegate {
public:
    virtual ~RollingFftDelegate() = default;
    virtual void fftUpdated(RollingFft& fft, float maxFrequency) = 0;
};

class RollingFft {
public:
    RollingFft(std::size_t windowSize, double sampleRate, std::weak_ptr<RollingFftDelegate> delegate);
    ~RollingFft();
    RollingFft(const RollingFft&) = delete;
    RollingFft& operator=(const RollingFft&) = delete;

    void computeFFT(const float* buffer, std::size_t frames);
    float maxFrequency() const { return m_maxFrequency; }
    std::size_t windowSize() const { return m_size; }
    double sampleRate() const { return m_rate; }
    void setDelegate(std::weak_ptr<RollingFftDelegate> delegate);

private:
    std::size_t m_size;
    double m_rate;
    mutable std::mutex m_delegateMutex; // cleared on main while the audio thread computes
    std::weak_ptr<RollingFftDelegate> m_delegate;
    std::vector<float> m_window; // the rolling samples, oldest first
    float* m_in = nullptr;
    void* m_out = nullptr;
    void* m_plan = nullptr;
    float m_maxFrequency = 0;
};

} // namespace host::media
