/*
 * Checks the audio analysis pieces with synthetic signals. These are the DC rejection filter, the
 * naming of error statuses, the tone detector that reports the strongest frequency of each 8192
 * samples to a listener through the main loop, the paged sample history, and the FFT power
 * spectrum. The tone detector tests feed samples in blocks through `micInputSampleHandler` and run
 * the main loop until idle, so that posted results reach the listener.
 */
#include "app/autotests/audio/ATDCRejectionFilter.h"
#include "app/autotests/audio/ATFftAnalysis.h"
#include "app/autotests/audio/ATSoundSessionIO.h"
#include "host/foundation/AppEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A sine of the given frequency, sampled at the given rate.
std::vector<float> tone(double hz, double rate, std::size_t n, float amplitude = 0.5f)
{
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

TEST(ATDCRejectionFilterTest, ImpulseStepAndStateAcrossCalls)
{
    // y = x − x₁ + 0.975·y₁: an impulse gives 1, then −0.025, −0.024375 …
    ATDCRejectionFilter impulse;
    std::vector<float> x = {1, 0, 0, 0};
    impulse.inplaceFilter(x.data(), 4);
    EXPECT_FLOAT_EQ(x[0], 1.0f);
    EXPECT_FLOAT_EQ(x[1], -1.0f + 0.975f * 1.0f);
    EXPECT_FLOAT_EQ(x[2], 0.975f * x[1]);
    EXPECT_FLOAT_EQ(x[3], 0.975f * x[2]);

    // A step decays as 0.975ⁿ: the DC is removed.
    ATDCRejectionFilter step;
    std::vector<float> s(400, 1.0f);
    step.inplaceFilter(s.data(), 400);
    EXPECT_FLOAT_EQ(s[0], 1.0f);
    // s[n] = 0.975ⁿ, so s[10] ≈ 0.776.
    EXPECT_NEAR(s[10], std::pow(0.975, 10), 1e-5);
    // 0.975³⁹⁹ ≈ 4.1e-5, which is under 1e-4.
    EXPECT_LT(std::fabs(s[399]), 1e-4f);

    // Split into two calls it is the same signal: the state carries over.
    ATDCRejectionFilter whole, split;
    auto a = tone(440, 44100, 300);
    for (auto& v : a)
        v += 0.3f;
    auto b = a;
    whole.inplaceFilter(a.data(), 300);
    split.inplaceFilter(b.data(), 123);
    // A zero-length call leaves the filter state unchanged.
    split.inplaceFilter(b.data() + 123, 0);
    split.inplaceFilter(b.data() + 123, 177);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

TEST(ATSoundSessionIOTest, ErrorDomainsOfStatuses)
{
    struct Case {
        host::media::OSStatus status;
        std::optional<std::string> domain;
    } cases[] = {
        {0x666d743f, "'fmt?'"},
        {-50, "-50"},
        {0x41420142, std::to_string(0x41420142)}, // a byte that does not print
        {0x21696e74, "'!int'"},
        {0, std::nullopt},
    };
    // A status whose four bytes all print is shown quoted; otherwise it is shown in decimal, and
    // status 0 gives no error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto error = ATErrorForStatus(c.status);
        ASSERT_EQ(error.has_value(), c.domain.has_value());
        if (error) {
            EXPECT_EQ(error->domain, *c.domain);
            // The code is always 0; the status goes into the domain.
            EXPECT_EQ(error->code, 0);
        }
    }
}

class Heard : public ATToneListener {
public:
    // Records each frequency reported to the listener.
    void checkHZ(int hz) override { heard.push_back(hz); }
    std::vector<int> heard;
};

class ToneDetectorTest : public ::testing::Test {
protected:
    void feed(const std::vector<float>& samples, std::size_t block)
    {
        // The last block may be shorter than `block`.
        for (std::size_t at = 0; at < samples.size(); at += block) {
            auto n = static_cast<std::uint32_t>(std::min(block, samples.size() - at));
            analysis.micInputSampleHandler(samples.data() + at, nullptr, n);
        }
        // Results are posted to the main loop and only reach the listener once it runs.
        env.env().mainLoop().runUntilIdle();
    }
    host::ScopedAppEnvironment env;
    ATFftAnalysis& analysis = ATFftAnalysis::shared();
    std::shared_ptr<Heard> listener = std::make_shared<Heard>();
};

TEST_F(ToneDetectorTest, StrongestFrequencyOfEach8192Samples)
{
    struct Case {
        const char* name;
        std::vector<float> signal;
        std::vector<int> accepted;
    } cases[] = {
        {"2000 Hz at 44100", tone(2000, 44100, 8192), {1997, 2002}},
        {"2000 Hz while the hardware runs at 48000", tone(2000, 48000, 8192), {1835, 1841}},
        {"1000 Hz at 44100", tone(1000, 44100, 8192), {996, 1001}},
        {"silence", std::vector<float>(8192, 0.0f), {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener->heard.clear();
        analysis.start(listener);
        // 1024-sample blocks: eight calls fill one 8192-sample analysis.
        feed(c.signal, 1024);
        ASSERT_EQ(listener->heard.size(), 1u);
        // The tone lies between two bins, so either neighbouring frequency is accepted. At 44100,
        // 1000 Hz falls at bin 185.8.
        EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), listener->heard[0]), c.accepted.end())
            << listener->heard[0];
    }
    // The reference bins: 2000 Hz at 44100 falls at bin 371.5 (1997 or 2002), at 48000 at 341.3.
    listener->heard.clear();
    analysis.start(listener);
    // Larger blocks give the same single reading.
    feed(tone(2000, 48000, 8192), 4096);
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0], 1835);
}

TEST_F(ToneDetectorTest, ABlockLargerThanTheFreeSpaceFillsExactlyAndDropsItsSurplus)
{
    analysis.start(listener);
    const auto signal = tone(2000, 44100, 30000);
    analysis.micInputSampleHandler(signal.data(), nullptr, 5000);
    // 5000 + 3192 = 8192 fills the buffer; the rest of the block is not kept for the next
    // analysis.
    analysis.micInputSampleHandler(signal.data() + 5000, nullptr, 5000); // 3192 taken, 1808 dropped
    env.env().mainLoop().runUntilIdle();
    ASSERT_EQ(listener->heard.size(), 1u);
    // The next analysis needs 8192 new samples: 8191 are not enough.
    analysis.micInputSampleHandler(signal.data() + 10000, nullptr, 8191);
    env.env().mainLoop().runUntilIdle();
    EXPECT_EQ(listener->heard.size(), 1u);
    analysis.micInputSampleHandler(signal.data() + 18191, nullptr, 1);
    env.env().mainLoop().runUntilIdle();
    EXPECT_EQ(listener->heard.size(), 2u);
}

TEST_F(ToneDetectorTest, AResultForAServiceThatHasGoneIsDropped)
{
    analysis.start(listener);
    const auto signal = tone(2000, 44100, 8192);
    analysis.micInputSampleHandler(signal.data(), nullptr, 8192);
    std::weak_ptr<Heard> weak = listener;
    listener.reset();
    // Once the test drops its reference, nothing else owns the listener and its result is
    // discarded.
    env.env().mainLoop().runUntilIdle(); // no crash, nobody called
    EXPECT_TRUE(weak.expired());
}

TEST_F(ToneDetectorTest, ABlockCrossingTheEndOfPageZeroShiftsOnceAndGoesOnFromTheStart)
{
    analysis.start(listener);
    std::vector<float> first(10000), second(500);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<float>(i + 1) / 20000.0f;
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = -static_cast<float>(i + 1) / 1000.0f;
    analysis.micInputSampleHandler(first.data(), nullptr, 10000);
    // The write position counts samples within page 0.
    EXPECT_EQ(analysis.historyWritePosition(), 10000u);
    analysis.micInputSampleHandler(second.data(), nullptr, 500);
    // 10000 + 240 reach the 10240 page end; the remaining 260 go to the start of page 0 after a
    // single shift.
    EXPECT_EQ(analysis.historyWritePosition(), 260u);
    const auto page0 = analysis.historyPage(0);
    const auto page1 = analysis.historyPage(1);
    const auto page2 = analysis.historyPage(2);
    ASSERT_EQ(page0.size(), 10240u);
    // Page 1 is page 0 as it was at the shift: the first block and the 240 samples that fitted.
    EXPECT_EQ(page1[0], first[0]);
    EXPECT_EQ(page1[9999], first[9999]);
    EXPECT_EQ(page1[10000], second[0]);
    EXPECT_EQ(page1[10239], second[239]);
    // Page 0 goes on from position 0 and keeps its old content behind the writer.
    EXPECT_EQ(page0[0], second[240]);
    EXPECT_EQ(page0[259], second[499]);
    EXPECT_EQ(page0[260], first[260]);
    // Page 2 is the zeroed page 1 of before.
    EXPECT_EQ(page2[5000], 0.0f);
}

TEST(FftPowerSpectrumTest, PowerIsTheSquaredMagnitudeOverNSquared)
{
    host::ScopedAppEnvironment env;
    auto context = createFftContext(64);
    // A cosine of amplitude 1 in bin 4: |X_4| = N/2, so power 1/4; the DC of 0.5 adds (0.5)² to bin 0.
    std::vector<float> x(64);
    for (std::size_t i = 0; i < 64; ++i)
        x[i] = 0.5f + static_cast<float>(std::cos(2 * std::numbers::pi * 4 * static_cast<double>(i) / 64));
    // Power is |X|²/N²: bin 4 gives 32²/64² = 0.25.
    const float* power = fftPowerSpectrum(*context, x.data(), 64);
    ASSERT_TRUE(power);
    EXPECT_NEAR(power[0], 0.25, 1e-6);
    EXPECT_NEAR(power[4], 0.25, 1e-6);
    EXPECT_NEAR(power[5], 0.0, 1e-9);
    // A length other than the context's size of 64 returns null.
    EXPECT_EQ(fftPowerSpectrum(*context, x.data(), 32), nullptr);
}

} // namespace
