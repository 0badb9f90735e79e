/*
 * Runs MicTestService, the microphone and speaker test, against the simulated handset. A tone
 * plays through the loudspeaker and then the receiver, and the microphone must hear it each time.
 * Results are read from the recording delegate, from the item's stored code via deIntValueForKey,
 * and from three sub-results gathered by subResults(). Failure cases patch the handset's audio (a
 * broken speaker or microphone, a failing audio call, a denied permission, a missing tone file)
 * and check when the failure is stored. The last two tests check that route changes are announced
 * on the main thread and that a fixed noise seed makes detection repeatable.
 */
#include "AutoTestSupport.h"

#include "app/autotests/audio/MicTestService.h"
#include "host/foundation/Bundle.h"
#include "host/media/AudioSession.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace autotest;
using nlohmann::json;

namespace {

constexpr std::int64_t kMicAndSpeakerId = 0x80;

// Per-path results in the order microphone, loudspeaker, handset, compared as a whole. The tests
// expect all three to be 2 just after startTest and 1 after a pass.
struct SubResults {
    std::int64_t microphone, loudspeaker, handset;
    bool operator==(const SubResults&) const = default;
};

SubResults subResults()
{
    return {Util::intValueForKey("Microphone"), Util::intValueForKey("Loudspeaker"), Util::intValueForKey("Handset")};
}

class MicTestServiceTest : public AutoTestBench {
protected:
    std::shared_ptr<MicTestService> start()
    {
        auto service = make<MicTestService>("MicTestService", "MicAndSpeaker", kMicAndSpeakerId);
        service->startTest();
        return service;
    }
};

// The volume does not change inside startTest; only after a turn does it reach 1.0. The subscriber
// sees the 0.2 present at subscribing, then exactly one change.
TEST_F(MicTestServiceTest, TheToneStartsAtFullVolumeSetThroughTheSystemVolumeView)
{
    host::device::Handset::current().setOutputVolume(0.2);
    std::vector<double> announced;
    auto changes = host::device::Handset::current().outputVolumeChanges().subscribe(
        [&](const double& volume) { announced.push_back(volume); });
    auto service = start();
    EXPECT_DOUBLE_EQ(host::device::Handset::current().outputVolume(), 0.2) << "set from the main queue, later";
    turn();
    EXPECT_DOUBLE_EQ(host::device::Handset::current().outputVolume(), 1.0);
    // The volume at subscribing, then one change, as one slider release makes.
    EXPECT_EQ(announced, (std::vector<double>{0.2, 1.0}));
    service->stopTest();
}

// Each case opens its own environment, so the hardware patch applies before the service is made.
// The loudspeaker tone must be detected by 1.5 s, and the whole run must pass by 7.5 s, with the
// receiver having played a level above 0.1.
TEST_F(MicTestServiceTest, TheToneHeardThroughLoudspeakerThenReceiverPassesAtEitherHardwareRate)
{
    struct Case {
        const char* name;
        json patch;
    } cases[] = {
        {"44100 Hz hardware", json::object()},
        {"48000 Hz hardware (the preferred 44100 is not granted)",
         {{"audio", {{"sampleRate", 48000}, {"supportedSampleRates", {48000}}}}}},
        {"two input channels", {{"audio", {{"inputChannels", 2}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        ASSERT_TRUE(host::device::Handset::current().apply(c.patch).ok());
        auto recorder = std::make_shared<RecordingDelegate>();
        auto service = host::ClassRegistry::shared().create<MicTestService>("MicTestService");
        ASSERT_TRUE(service);
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("MicAndSpeaker"));
        item->setAppTestId(kMicAndSpeakerId);
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        // Right after startTest every sub-result already holds 2, so a run cut short leaves
        // failures stored.
        EXPECT_EQ(subResults(), (SubResults{2, 2, 2}));
        local.advance(host::Seconds(1.5));
        EXPECT_TRUE(service->isSpeakerOk()) << "the loudspeaker's tone within 1.5 s";
        local.advance(host::Seconds(6));
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{1});
        EXPECT_EQ(Util::deIntValueForKey("MicAndSpeaker"), 1);
        EXPECT_EQ(subResults(), (SubResults{1, 1, 1}));
        EXPECT_GT(host::device::Handset::current().playedAudioLevels()["Receiver"], 0.1);
    }
}

// Every path failure ends with code 2 and no player still playing. storedBy gives when the failure
// appears; zero means the case is checked only after 12 s.
TEST_F(MicTestServiceTest, ASilentPathFailsOnTheWatchdog)
{
    struct Case {
        const char* name;
        json patch;
        double storedBy;   // seconds after the start when the failure is stored
        SubResults sub;
    } cases[] = {
        {"loudspeaker broken", {{"audio", {{"speakers", {{"Speaker", {{"broken", true}}}}}}}}, 6.0, {2, 2, 2}},
        {"receiver broken", {{"audio", {{"speakers", {{"Receiver", {{"broken", true}}}}}}}}, 0, {1, 1, 2}},
        {"microphone not permitted", {{"permissions", {{"microphone", {{"status", 2}}}}}}, 6.0, {2, 2, 2}},
        {"bottom microphone broken", {{"audio", {{"microphones", {{"Bottom", {{"broken", true}}}}}}}}, 6.0, {2, 2, 2}},
        {"the graph does not start", {{"audio", {{"failingCalls", {{"AUGraphStart", -50}}}}}}, 6.0, {2, 2, 2}},
        {"the unit refuses its stream format",
         {{"audio", {{"failingCalls", {{"AudioUnitSetProperty", 0x666d743f}}}}}}, 6.0, {2, 2, 2}},
        {"the converter cannot be made", {{"audio", {{"failingCalls", {{"AudioConverterNew", 0x666d743f}}}}}}, 6.0,
         {2, 2, 2}},
        {"the player cannot be made", {{"audio", {{"failingCalls", {{"AVAudioPlayer.init", -1}}}}}}, 6.0, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        auto applied = host::device::Handset::current().apply(c.patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
        auto recorder = std::make_shared<RecordingDelegate>();
        auto service = host::ClassRegistry::shared().create<MicTestService>("MicTestService");
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("MicAndSpeaker"));
        item->setAppTestId(kMicAndSpeakerId);
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        if (c.storedBy > 0) {
            // The fifth tick (5 s) schedules the failure, given 1 s later.
            local.advance(host::Seconds(c.storedBy - 0.1));
            EXPECT_TRUE(recorder->codes.empty());
            EXPECT_EQ(Util::deIntValueForKey("MicAndSpeaker"), 0);
            local.advance(host::Seconds(0.2));
        } else {
            local.advance(host::Seconds(12));
        }
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{2});
        EXPECT_EQ(Util::deIntValueForKey("MicAndSpeaker"), 2);
        EXPECT_EQ(subResults(), c.sub);
        EXPECT_FALSE(service->audioPlayer() && service->audioPlayer()->isPlaying());
    }
}

// The bundle copy links every resource except the tone file, so the service starts with no audio
// player and fails by 6.1 s.
TEST_F(MicTestServiceTest, WithoutTheToneFileTheWatchdogFails)
{
    // A bundle like the application's, without "hz2000.mp3".
    const auto dir = std::filesystem::temp_directory_path() / ("bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto resources = host::Bundle::main().resourcesDir();
    for (const auto& entry : std::filesystem::directory_iterator(resources))
        if (entry.path().filename() != "hz2000.mp3")
            std::filesystem::create_symlink(entry.path(), dir / entry.path().filename());
    {
        // The inner block closes the environment before the directory it was opened on is removed.
        host::ScopedAppEnvironment local({{}, true, dir});
        Util::createSettingsStoreIfAbsent();
        auto recorder = std::make_shared<RecordingDelegate>();
        auto service = host::ClassRegistry::shared().create<MicTestService>("MicTestService");
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("MicAndSpeaker"));
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        EXPECT_FALSE(service->audioPlayer());
        local.advance(host::Seconds(6.1));
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{2});
    }
    std::filesystem::remove_all(dir);
}

// Headphones plugged in while the first phase is still waiting must be announced on the main loop,
// carrying true and then false, and must switch the output port. The running phase keeps its
// action throughout.
TEST_F(MicTestServiceTest, HeadphonesMidRunAreAnnouncedOnTheMainThread)
{
    // A silent loudspeaker keeps the first phase running for 5 s while the route thread delivers.
    applyHandset({{"audio", {{"speakers", {{"Speaker", {{"broken", true}}}}}}}});
    auto service = start();
    advance(0.5);
    std::vector<std::pair<bool, bool>> seen; // (on main, headphones)
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kKeyViviraOther), [&](const host::Notification& n) {
            // Records whether the observer runs on the main loop, together with the headphones
            // flag the notification points to.
            seen.emplace_back(env.env().mainLoop().isCurrent(), *static_cast<const bool*>(n.object));
        });
    host::device::Handset::current().plugHeadphones(true);
    // Waits up to 2 s of bench time for the announcement from the route thread.
    ASSERT_TRUE(env.runUntil([&] { return !seen.empty(); }, host::Seconds(2)));
    EXPECT_EQ(seen.front(), std::make_pair(true, true));
    EXPECT_EQ(host::media::AudioSession::sharedInstance().currentOutputPort(), "Headphones");
    // The running phase goes on unchanged.
    EXPECT_TRUE(service->hasAction());
    host::device::Handset::current().plugHeadphones(false);
    ASSERT_TRUE(env.runUntil([&] { return seen.size() >= 2; }, host::Seconds(2)));
    EXPECT_EQ(seen.back(), std::make_pair(true, false));
}

// Each run gets a fresh environment and the same seed, so any difference between the two lists
// comes from the service and not from the simulated noise.
TEST_F(MicTestServiceTest, SameSeedSameDetections)
{
    // Noise on every microphone: two runs of the same seed hear the same frequencies.
    auto run = [](std::uint32_t seed) {
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        EXPECT_TRUE(host::device::Handset::current()
                        .apply({{"audio", {{"noiseSeed", seed}, {"microphones", {{"Bottom", {{"noise", 0.4}}}}}}}})
                        .ok());
        struct Spy : ATToneListener {
            void checkHZ(int hz) override { heard.push_back(hz); }
            std::vector<int> heard;
        };
        auto service = host::ClassRegistry::shared().create<MicTestService>("MicTestService");
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("MicAndSpeaker"));
        service->setTestItem(item);
        service->startTest();
        auto spy = std::make_shared<Spy>();
        ATFftAnalysis::shared().start(spy); // the detections go to the spy from the next block on
        local.advance(host::Seconds(3));
        service->stopTest();
        return spy->heard;
    };
    // Seed 7 must give at least 10 detections in 3 s, and the same list both times.
    const auto a = run(7), b = run(7);
    EXPECT_GE(a.size(), 10u);
    EXPECT_EQ(a, b);
}

} // namespace
