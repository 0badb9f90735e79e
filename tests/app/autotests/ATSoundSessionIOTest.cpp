/*
 * Drives the audio session IO object through a simulated handset and audio engine. The order is
 * prepare the graph, start it, install an input block, move the clock on, then stop and dispose.
 * Failures are injected by naming a call under "failingCalls" with a status, and a null status
 * removes the failure again. The tests check that buffers the graph still renders into are kept
 * while it cannot be stopped. Comparing block counts with engine cycle counts shows that only one
 * render path delivers samples.
 */
#include "app/autotests/audio/ATSoundSessionIO.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/media/AudioEngine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

namespace {

using nlohmann::json;

class ATSoundSessionIOPathTest : public ::testing::Test {
protected:
    // Applies a JSON patch to the simulated handset: audio settings and calls made to fail.
    void apply(const json& patch) { ASSERT_TRUE(host::device::Handset::current().apply(patch).ok()); }
    // Counts the blocks and remembers whether they had a right channel.
    struct Blocks {
        // Atomic counters, held through a `shared_ptr` that the block copies, so they stay valid
        // for as long as the session keeps the block.
        std::atomic<int> count{0};
        std::atomic<int> withRight{0};
    };
    void listen(ATSoundSessionIO& io, const std::shared_ptr<Blocks>& blocks)
    {
        // The right buffer is null when the input has one channel.
        io.setInBlock([blocks](const float*, const float* right, std::uint32_t) -> host::media::OSStatus {
            blocks->count++;
            if (right)
                blocks->withRight++;
            // Status 0 lets rendering go on.
            return 0;
        });
    }
    host::ScopedAppEnvironment env;
    // Whether stopping the graph succeeds: the cases of the tests that need it to fail.
    struct StopOutcome {
        const char* name;
        bool stopFails;
    };
    // Each stop-related test runs once with a stop that works and once with a stop that fails.
    static constexpr StopOutcome kStopOutcomes[] = {{"the graph stops", false}, {"the graph cannot be stopped", true}};
};

TEST_F(ATSoundSessionIOPathTest, OneInputChannelGivesNoRightBufferAndTwoGiveOne)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // Set before the session is built, so the graph is prepared with that channel count.
        apply({{"audio", {{"inputChannels", channels}}}});
        ATSoundSessionIO io;
        ASSERT_TRUE(io.prepareSoundProcessingGraph(nullptr));
        ASSERT_TRUE(io.startSoundProcessing(nullptr));
        auto blocks = std::make_shared<Blocks>();
        listen(io, blocks);
        env.advance(host::Seconds(0.5));
        // Half a second of simulated time gives more than three blocks.
        EXPECT_GT(blocks->count.load(), 3);
        EXPECT_EQ(blocks->withRight.load(), channels == 2 ? blocks->count.load() : 0);
        ASSERT_TRUE(io.stopSoundProcessing(nullptr));
        io.disposeSoundProcessingGraph(nullptr);
    }
}

TEST_F(ATSoundSessionIOPathTest, APreferredRateTheHardwareDoesNotGrantEndsAtTheHardwareRate)
{
    // Only 48000 is supported, so a different preferred rate cannot be granted, and the graph and
    // both stream formats take the hardware rate.
    apply({{"audio", {{"sampleRate", 48000}, {"supportedSampleRates", {48000}}}}});
    ATSoundSessionIO io;
    ASSERT_TRUE(io.prepareSoundProcessingGraph(nullptr));
    EXPECT_EQ(io.graphSampleRate(), 48000);
    EXPECT_EQ(io.inputStreamFormat().mSampleRate, 48000);
    EXPECT_EQ(io.processStreamFormat().mSampleRate, 48000);
    // The exact flags the input format is expected to carry.
    EXPECT_EQ(io.inputStreamFormat().mFormatFlags, 0x29u);
}

TEST_F(ATSoundSessionIOPathTest, AFailedStopKeepsTheBuffersTheGraphStillRendersInto)
{
    ATSoundSessionIO io;
    ASSERT_TRUE(io.prepareSoundProcessingGraph(nullptr));
    ASSERT_TRUE(io.startSoundProcessing(nullptr));
    auto blocks = std::make_shared<Blocks>();
    listen(io, blocks);
    env.advance(host::Seconds(0.2));
    // From here on `AUGraphStop` returns -50.
    apply({{"audio", {{"failingCalls", {{"AUGraphStop", -50}}}}}});
    std::optional<ATAudioError> error;
    EXPECT_FALSE(io.stopSoundProcessing(&error));
    ASSERT_TRUE(error);
    // A non-printable status is reported in decimal.
    EXPECT_EQ(error->domain, "-50");
    EXPECT_TRUE(io.isProcessingSound());
    // The graph renders on, into the buffers it was given.
    const int before = blocks->count.load();
    env.advance(host::Seconds(0.5));
    // The block installed before the failed stop is still called.
    EXPECT_GT(blocks->count.load(), before);
    apply({{"audio", {{"failingCalls", {{"AUGraphStop", nullptr}}}}}});
    EXPECT_TRUE(io.stopSoundProcessing(nullptr));
    EXPECT_FALSE(io.isProcessingSound());
    const int stopped = blocks->count.load();
    env.advance(host::Seconds(0.5));
    // After a real stop no more blocks arrive.
    EXPECT_EQ(blocks->count.load(), stopped);
    // Starting after a stop reuses the graph with new buffers.
    EXPECT_TRUE(io.startSoundProcessing(nullptr));
    env.advance(host::Seconds(0.3));
    EXPECT_GT(blocks->count.load(), stopped);
}

TEST_F(ATSoundSessionIOPathTest, ASecondStartWhileRunningStopsTheGraphFirstOrIsRefused)
{
    for (const auto& c : kStopOutcomes) {
        SCOPED_TRACE(c.name);
        // A fresh environment per case, driven by `local.advance`.
        host::ScopedAppEnvironment local;
        ATSoundSessionIO io;
        ASSERT_TRUE(io.prepareSoundProcessingGraph(nullptr));
        ASSERT_TRUE(io.startSoundProcessing(nullptr));
        auto blocks = std::make_shared<Blocks>();
        listen(io, blocks);
        local.advance(host::Seconds(0.2));
        if (c.stopFails)
            apply({{"audio", {{"failingCalls", {{"AUGraphStop", -50}}}}}});
        std::optional<ATAudioError> error;
        // The running graph's buffers are freed only once it is known stopped.
        EXPECT_EQ(io.startSoundProcessing(&error), !c.stopFails);
        EXPECT_EQ(error.has_value(), c.stopFails);
        EXPECT_TRUE(io.isProcessingSound());
        // Either way the sound goes on, one block per cycle.
        const int before = blocks->count.load();
        const auto cycles = host::media::AudioEngine::shared().cycleCount();
        local.advance(host::Seconds(0.5));
        EXPECT_GT(blocks->count.load(), before);
        // The block count rises by exactly the number of engine cycles, so there is never a second
        // render path.
        EXPECT_EQ(static_cast<std::uint64_t>(blocks->count.load() - before),
                  host::media::AudioEngine::shared().cycleCount() - cycles);
        // The failure is cleared so that cleanup can stop the graph.
        apply({{"audio", {{"failingCalls", {{"AUGraphStop", nullptr}}}}}});
        EXPECT_TRUE(io.stopSoundProcessing(nullptr));
        io.disposeSoundProcessingGraph(nullptr);
    }
}

TEST_F(ATSoundSessionIOPathTest, AStartThatFailsAfterTheGraphStartedKeepsTheBuffersWhileTheGraphCannotBeStopped)
{
    for (const auto& c : kStopOutcomes) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        ATSoundSessionIO io;
        ASSERT_TRUE(io.prepareSoundProcessingGraph(nullptr));
        // The graph starts, then the sample path cannot be made.
        json failing = {{"AudioConverterNew", 0x666d743f}};
        if (c.stopFails)
            failing["AUGraphStop"] = -50;
        apply({{"audio", {{"failingCalls", failing}}}});
        std::optional<ATAudioError> error;
        EXPECT_FALSE(io.startSoundProcessing(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "'fmt?'");
        EXPECT_FALSE(io.isProcessingSound());
        bool running = false;
        ASSERT_EQ(host::media::AUGraphIsRunning(io.processingGraph(), &running), 0);
        // A failed start stops the graph again, unless stopping fails, in which case the graph
        // stays running.
        EXPECT_EQ(running, c.stopFails);

        // The next start stops the graph before it frees what the graph renders into, and is refused
        // while it cannot.
        apply({{"audio", {{"failingCalls", {{"AudioConverterNew", nullptr}}}}}});
        error.reset();
        EXPECT_EQ(io.startSoundProcessing(&error), !c.stopFails);
        EXPECT_EQ(error.has_value(), c.stopFails);
        apply({{"audio", {{"failingCalls", {{"AUGraphStop", nullptr}}}}}});
        // With nothing failing, start must now succeed in both cases.
        ASSERT_TRUE(io.startSoundProcessing(nullptr));
        auto blocks = std::make_shared<Blocks>();
        listen(io, blocks);
        // One block per cycle: the graph was started once.
        const auto cycles = host::media::AudioEngine::shared().cycleCount();
        local.advance(host::Seconds(0.5));
        EXPECT_GT(blocks->count.load(), 0);
        // No time passed before `cycles` was read, so the whole count comes from the cycles
        // counted since then.
        EXPECT_EQ(static_cast<std::uint64_t>(blocks->count.load()), host::media::AudioEngine::shared().cycleCount() - cycles);
        EXPECT_TRUE(io.stopSoundProcessing(nullptr));
        io.disposeSoundProcessingGraph(nullptr);
    }
}

TEST_F(ATSoundSessionIOPathTest, ASecondPreparationDisposesTheGraphItReplaces)
{
    ATSoundSessionIO io;
    ASSERT_TRUE(io.prepareSoundProcessingGraph(nullptr));
    ASSERT_TRUE(io.startSoundProcessing(nullptr));
    auto blocks = std::make_shared<Blocks>();
    listen(io, blocks);
    // Preparing again while running replaces the graph and leaves the session not processing.
    ASSERT_TRUE(io.prepareSoundProcessingGraph(nullptr));
    EXPECT_NE(io.processingGraph(), nullptr);
    EXPECT_FALSE(io.isProcessingSound());
    ASSERT_TRUE(io.startSoundProcessing(nullptr));
    // One block per cycle: the replaced graph renders no more.
    const auto cycles = host::media::AudioEngine::shared().cycleCount();
    env.advance(host::Seconds(1));
    // The count started at 0, and it equals the cycles since the new start: the old graph adds
    // nothing. The block installed earlier still serves the new graph.
    EXPECT_EQ(static_cast<std::uint64_t>(blocks->count.load()), host::media::AudioEngine::shared().cycleCount() - cycles);
}

TEST_F(ATSoundSessionIOPathTest, EachFailingGraphStepFailsThePreparationWithItsStatus)
{
    // Each graph call is made to fail in turn.
    for (const char* call : {"NewAUGraph", "AUGraphAddNode", "AUGraphOpen", "AUGraphNodeInfo", "AudioUnitSetProperty",
                             "AUGraphInitialize"}) {
        SCOPED_TRACE(call);
        host::ScopedAppEnvironment local;
        ASSERT_TRUE(host::device::Handset::current().apply({{"audio", {{"failingCalls", {{call, 0x666d743f}}}}}}).ok());
        ATSoundSessionIO io;
        std::optional<ATAudioError> error;
        EXPECT_FALSE(io.prepareSoundProcessingGraph(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "'fmt?'");
        // A failed preparation leaves no graph and no IO unit behind.
        EXPECT_EQ(io.processingGraph(), nullptr);
        EXPECT_EQ(io.ioUnit(), nullptr);
    }
}

} // namespace
