/*
 * Checks the automatic recorder service from start to verdict on a simulated handset. With
 * permission it must write a WAV file into the app's documents and report a pass. With recording,
 * permission or playback refused it must report a failure. The first test seeds the file with
 * text, then reads its header with libsndfile to show the file was rewritten. The second test
 * builds its own environment for each case, so handset patches do not carry over.
 */
#include "AutoTestSupport.h"

#include "app/autotests/audio/ZQRecorderAutoService.h"

#include <sndfile.h>

#include <fstream>

using namespace autotest;
using nlohmann::json;

namespace {

class ZQRecorderAutoServiceTest : public AutoTestBench {
protected:
    // The path the service is expected to write, under the documents directory of the
    // environment's container.
    std::filesystem::path recording() const { return env.container().documents() / "RecordFile" / "ZJRecordAuto.wav"; }
};

TEST_F(ZQRecorderAutoServiceTest, RecordsAThreeTenthsSecondWavAndPassesWhenBothPlaybacksStart)
{
    // A file of an earlier run is replaced, not appended to.
    std::filesystem::create_directories(recording().parent_path());
    // Plain text is no valid WAV: if the service appended to it or left it, sf_open or the format
    // checks below would fail.
    std::ofstream(recording()) << "an earlier recording";
    applyHandset({{"permissions", {{"microphone", {{"status", 3}}}}}});
    auto service = make<ZQRecorderAutoService>("ZQRecorderAutoService", "RecorderAuto", 0);
    service->startTest();
    // One second of simulated time for the whole record-and-play run to report.
    ASSERT_TRUE(env.runUntil([&] { return !delegate->codes.empty(); }, host::Seconds(1)));
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    // Zero-initialised, because libsndfile expects a format of 0 when a file is opened for
    // reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(recording().c_str(), SFM_READ, &info);
    // With no handle, sf_strerror(nullptr) reports why the last open failed.
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    sf_close(f);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    // 16-bit PCM in a WAV container, combined in one format value.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 0.3 s, give or take one render cycle.
    EXPECT_NEAR(static_cast<double>(info.frames) / 44100, 0.3, 0.03);
}

TEST_F(ZQRecorderAutoServiceTest, FailsWhenItCannotRecordOrIsNotPermitted)
{
    // Each case refuses one step. Permission is granted before the patch is applied, so the denied
    // case replaces the grant.
    struct Case {
        const char* name;
        json patch;
    } cases[] = {
        {"recording refused", {{"audio", {{"failingCalls", {{"AVAudioRecorder.record", -1}}}}}}},
        {"microphone denied", {{"permissions", {{"microphone", {{"status", 2}}}}}}},
        {"playback refused", {{"audio", {{"failingCalls", {{"AVAudioPlayer.play", -1}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        ASSERT_TRUE(host::device::Handset::current().apply({{"permissions", {{"microphone", {{"status", 3}}}}}}).ok());
        ASSERT_TRUE(host::device::Handset::current().apply(c.patch).ok());
        auto recorder = std::make_shared<RecordingDelegate>();
        // Only the key is set on the item here; no app test id is given.
        auto service = host::ClassRegistry::shared().create<ZQRecorderAutoService>("ZQRecorderAutoService");
        ASSERT_TRUE(service);
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("RecorderAuto"));
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        // Each refusal must report within one simulated second.
        ASSERT_TRUE(local.runUntil([&] { return !recorder->codes.empty(); }, host::Seconds(1)));
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{2});
    }
}

} // namespace
