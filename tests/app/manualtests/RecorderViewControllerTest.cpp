/*
 * Checks the recording screen on the simulated handset for an operator and for a station. For the
 * operator, a tap starts recording and a per-second timer shows 1, 2, 3 and stops on the fourth
 * tick. The file then plays once through the loudspeaker, and the first switch to the receiver
 * shows the verdict buttons, whose answer is stored and sent as a recorder record to the certify
 * backup route that CertifyRoute captures. For a station, numbered operations posted by
 * RecorderStationTest start and stop recording, serve a file, and play, move or stop a tone, and
 * each is answered through StationReplies. readWav reads every file back through libsndfile to
 * check rate, channels, length and loudness, and RecorderAnalyticsTest adds a stub server that
 * receives the failure event a broken player raises.
 */
#include "ManualTestSupport.h"

#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/baselib/KelvoActionReducer.h"
#include "app/baselib/KelvoDetectStore.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/baselib/ZQCertifyRecorderItemModel.h"
#include "app/manualtests/RecorderViewController.h"
#include "app/request/VeltraServerConfig.h"
#include "app/station/ZQFileManager.h"
#include "app/telemetry/ZQAnalyticsClient.h"
#include "app/telemetry/ZQCoreStartup.h"
#include "host/media/AudioSession.h"
#include "host/ui/HUD.h"

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <regex>

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

// Used both to open the screen and as the item id in station verdicts and the announcement.
constexpr std::int64_t kRecorderId = 0x20000000;

// What the certify archive is asked to keep: a reducer of the route that records every request.
class CertifyRoute : public KelvoActionReducer {
public:
    // Keeps only requests on the backup recorder route that carry an action. The payload is
    // converted to a recorder model, and the test asserts the result is non-null before reading
    // it.
    void handleUrl(std::string_view url, const KelvoRequestActionPtr& action) override
    {
        if (url == kCertifyBackupRecorderRoute && action)
            records.push_back(action->payload().modelAs<ZQCertifyRecorderItemModel>());
    }
    // Cleared at the start of each verdict case, so one verdict must add exactly one record.
    std::vector<ZQCertifyRecorderItemModelPtr> records;
};

// The operator's voice: a vowel-like sound (a 220 Hz fundamental with two overtones) at speaking level.
std::vector<float> voice(double seconds, double rate = 44100)
{
    // The sample count is seconds times rate, truncated; voice(3.5) gives 154350 samples at 44100
    // Hz.
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double w = 2 * std::numbers::pi * 220 * t;
        // The peak is at most 0.32. The RMS is sqrt((0.2² + 0.08² + 0.04²) / 2) = sqrt(0.024) ≈
        // 0.155, which leaves room above the 0.05 the tests require.
        samples[i] = static_cast<float>(0.2 * std::sin(w) + 0.08 * std::sin(2 * w) + 0.04 * std::sin(3 * w));
    }
    return samples;
}

struct WavInfo {
    int rate = 0;
    int channels = 0;
    double seconds = 0;
    double rms = 0;
};

// Returns nothing when libsndfile cannot open the file. Otherwise the length is frames divided by
// the sample rate, and the RMS runs over every sample of every channel, or is 0 for an empty file.
std::optional<WavInfo> readWav(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return std::nullopt;
    // sf_readf_float counts in frames of interleaved channels, so the buffer needs frames times
    // channels floats.
    std::vector<float> all(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    double energy = 0;
    for (float s : all)
        energy += static_cast<double>(s) * s;
    return WavInfo{info.samplerate, info.channels, static_cast<double>(info.frames) / info.samplerate,
                   all.empty() ? 0 : std::sqrt(energy / static_cast<double>(all.size()))};
}

class RecorderViewControllerTest : public ManualTestBench {
protected:
    // Full output volume makes the played levels comparable across tests. Registering the backup
    // route is what lets handleUrl see the screen's requests.
    RecorderViewControllerTest()
    {
        host::device::Handset::current().setOutputVolume(1.0);
        certify->registForUrl(kCertifyBackupRecorderRoute);
    }

    std::shared_ptr<RecorderViewController> openRecorder(bool station = false)
    {
        return open<RecorderViewController>("RecorderViewController", "Recorder", kRecorderId, station);
    }
    // The file the operator-mode recording is written to, which the tests read back.
    std::filesystem::path recording() const { return env.container().documents() / "RecordFile" / "ZJRecord.wav"; }
    // The level heard on one output port, or 0 for a port that has played nothing since the last
    // reset.
    static double played(const char* output)
    {
        auto levels = host::device::Handset::current().playedAudioLevels();
        auto it = levels.find(output);
        return it == levels.end() ? 0 : it->second;
    }
    // Clears the levels, so a later read reflects only audio played after this call.
    static void resetPlayed() { host::device::Handset::current().resetPlayedAudioLevels(); }
    static std::string texts() { return ::testing::PrintToString(uit::visibleTexts()); }

    // The screen as shown, kept for a person to look at.
    static host::ui::Image writeShot(const std::string& name)
    {
        host::ui::Image shot = uit::screenshot();
        EXPECT_TRUE(host::ui::writePng(shot, renderDir() / (name + ".png")).ok());
        return shot;
    }
    // The record button drawn in its blue with its title on it, and the microphone picture.
    static void expectRecordButtonDrawn(const host::ui::Image& shot, RecorderViewController& screen)
    {
        using namespace testsupport::picture;
        EXPECT_TRUE(near(backgroundOf(shot, *screen.recordBtn()), 0x5772FF));
        EXPECT_GT(inkIn(shot, *screen.recordBtn()), 100);
        EXPECT_GT(count(shot, *screen.contentImageView(), [](Rgba c) { return distance(c, hex(0x5772FF)) < 40; }), 500)
            << "the microphone";
    }

    // The operator taps the record button, speaks, and the screen stops on its own.
    void recordSpeaking(RecorderViewController& screen)
    {
        // The tap starts recording, then 3.5 s of voice is spoken into the room. Stopping is left
        // to the screen's own timer.
        ASSERT_TRUE(uit::tap(*screen.recordBtn()));
        host::device::Handset::current().speakIntoRoom(voice(3.5), 44100);
    }

    std::shared_ptr<CertifyRoute> certify = std::make_shared<CertifyRoute>();
};

// Recording goes from status 1 to 2 on the fourth one-second tick. The timer label shows 1, 2, 3
// while recording and is then emptied, and the file is played once through the loudspeaker without
// the verdict buttons.
TEST_F(RecorderViewControllerTest, TheRecordingStopsOnTheFourthTickAndPlaysThroughTheLoudspeaker)
{
    auto screen = openRecorder();
    EXPECT_EQ(screen->navTitleLabel()->text(), "录音检测");
    EXPECT_EQ(screen->hintLabel()->text(), "点击下方按钮说话录音，时长1-3秒");
    EXPECT_FALSE(uit::isVisible(*screen->button())) << "no verdict before listening";
    EXPECT_FALSE(screen->normalButton());
    expectRecordButtonDrawn(writeShot("recorder-idle"), *screen);

    recordSpeaking(*screen);
    EXPECT_EQ(screen->recorderStatus(), 1);
    EXPECT_EQ(screen->recordBtn()->titleLabel()->text(), "录音中,点击停止");
    std::vector<std::string> shown;
    for (int tick = 1; tick <= 3; ++tick) {
        advance(1.0);
        shown.push_back(screen->recordDurationLabel()->text());
        EXPECT_TRUE(screen->isRecording()) << "tick " << tick;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3"}));
    expectRecordButtonDrawn(writeShot("recorder-recording"), *screen);
    // Reset just before the stopping tick, so the levels read later come only from playback.
    resetPlayed();
    advance(1.0);
    EXPECT_FALSE(screen->isRecording()) << "the fourth tick stops it";
    EXPECT_EQ(screen->recorderStatus(), 2);
    EXPECT_FALSE(uit::isVisible(*screen->recordBtn()));
    EXPECT_EQ(screen->recordDurationLabel()->text(), "");
    EXPECT_EQ(screen->hintLabel()->text(), "扬声器播放中，点击可重新播放");
    ASSERT_TRUE(screen->assistButton());
    EXPECT_EQ(screen->assistButton()->label()->text(), "切换听筒");

    // Four seconds of the recording: 3 s of speech, about 4 s in the file.
    auto wav = readWav(recording());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 44100);
    EXPECT_EQ(wav->channels, 2);
    EXPECT_NEAR(wav->seconds, 4.0, 0.15);
    // 3.5 s at about 0.155 RMS followed by silence averages to about 0.145 over 4 s, well above
    // 0.05.
    EXPECT_GT(wav->rms, 0.05) << "the voice is in the file";

    EXPECT_TRUE(screen->isPlaying());
    EXPECT_EQ(host::media::AudioSession::sharedInstance().currentOutputPort(), host::device::kAudioPortSpeaker);
    advance(1.0);
    EXPECT_GT(played(host::device::kAudioPortSpeaker), 0.05) << "the voice comes out of the loudspeaker";
    EXPECT_EQ(played(host::device::kAudioPortReceiver), 0);
    writeShot("recorder-loudspeaker");
    // Four more seconds outlast the roughly 4 s file, so a single play has ended.
    advance(4.0);
    EXPECT_FALSE(screen->isPlaying()) << "played once";
    EXPECT_FALSE(uit::isVisible(*screen->button())) << "still no verdict before the route was switched";
}

TEST_F(RecorderViewControllerTest, TheVerdictButtonsAppearAfterTheFirstSwitchAndTheReceiverPlays)
{
    auto screen = openRecorder();
    recordSpeaking(*screen);
    // Four seconds equal the four ticks that end the recording.
    advance(4.0);
    ASSERT_EQ(screen->recorderStatus(), 2);
    EXPECT_FALSE(screen->switchSessionButton()->isHidden()) << "the recording finished";
    // Reset so that only audio after the switch is measured.
    resetPlayed();
    ASSERT_TRUE(uit::tap(*screen->assistButton()));
    EXPECT_TRUE(screen->isEarPhone());
    EXPECT_TRUE(screen->hasShowResultBtn());
    ASSERT_TRUE(screen->normalButton());
    EXPECT_TRUE(uit::isVisible(*screen->normalButton()));
    EXPECT_TRUE(uit::isVisible(*screen->button()));
    EXPECT_EQ(screen->hintLabel()->text(), "听筒播放中，点击可重新播放");
    EXPECT_EQ(screen->assistButton()->label()->text(), "切换扬声器");
    EXPECT_EQ(host::media::AudioSession::sharedInstance().currentOutputPort(), host::device::kAudioPortReceiver);
    advance(1.0);
    EXPECT_GT(played(host::device::kAudioPortReceiver), 0.05);
    // Switching the route stops the loudspeaker rather than adding the receiver beside it.
    EXPECT_LT(played(host::device::kAudioPortSpeaker), 0.001) << "the loudspeaker stopped";
    expectTestPagePicture(*screen, "recorder-receiver");

    // Back to the loudspeaker: the buttons stay.
    ASSERT_TRUE(uit::tap(*screen->assistButton()));
    EXPECT_FALSE(screen->isEarPhone());
    EXPECT_EQ(host::media::AudioSession::sharedInstance().currentOutputPort(), host::device::kAudioPortSpeaker);
    EXPECT_TRUE(uit::isVisible(*screen->normalButton()));
    // The content picture replays.
    advance(5.0);
    EXPECT_FALSE(screen->isPlaying());
    screen->tapContentImage();
    EXPECT_TRUE(screen->isPlaying());
    // Going to the background stops it.
    host::device::Handset::current().enterBackground();
    turn();
    EXPECT_FALSE(screen->isPlaying());
}

TEST_F(RecorderViewControllerTest, InEnglishEveryTextIsTranslatedAndButtonsAreInCapitals)
{
    ZQLanguageConfig::setUserLanguage("en");
    auto screen = openRecorder();
    EXPECT_EQ(screen->hintLabel()->text(), "Tap the button below and speak for 1 to 3 seconds");
    EXPECT_EQ(screen->recordBtn()->titleLabel()->text(), "RECORD");
    recordSpeaking(*screen);
    EXPECT_EQ(screen->recordBtn()->titleLabel()->text(), "RECORDING, TAP TO STOP");
    advance(4.0);
    EXPECT_EQ(screen->hintLabel()->text(), "Playing through the speaker. Tap to play again");
    EXPECT_EQ(screen->assistButton()->label()->text(), "USE RECEIVER");
    ASSERT_TRUE(uit::tap(*screen->assistButton()));
    EXPECT_EQ(screen->hintLabel()->text(), "Playing through the receiver. Tap to play again");
    EXPECT_EQ(screen->assistButton()->label()->text(), "USE SPEAKER");
    expectTestPagePicture(*screen, "recorder-receiver-en");
}

// Each verdict stores (1 or 2, 2) and sends one recorder record. The record's time has the form
// dd-dd dd:dd:dd, and replacing each space and colon with a dash names the copy in tmp, for
// example a time of the form dd-dd dd:dd:dd becomes dd-dd-dd-dd-dd_recorder.wav.
TEST_F(RecorderViewControllerTest, OperatorVerdictsKeepTheRecordingAsCertifyEvidence)
{
    for (bool normal : {true, false}) {
        SCOPED_TRACE(normal ? "正常" : "异常");
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"Recorder"});
        certify->records.clear();
        auto screen = openRecorder();
        recordSpeaking(*screen);
        // 4.5 s covers the four ticks and the start of playback, so the route switch is available.
        advance(4.5);
        ASSERT_TRUE(uit::tap(*screen->assistButton()));
        ASSERT_TRUE(uit::tap(normal ? *screen->normalButton() : *screen->button()));
        EXPECT_EQ(stored("Recorder"), std::make_pair(normal ? 1 : 2, std::int64_t{2}));
        ASSERT_EQ(certify->records.size(), 1u);
        ASSERT_TRUE(certify->records[0]) << "a recorder record as the payload";
        const auto& record = *certify->records[0];
        EXPECT_EQ(record.isSuccess(), normal);
        const std::string time = record.time().value_or("");
        EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d-\d\d \d\d:\d\d:\d\d)"))) << time;
        std::string fileTime = std::regex_replace(time, std::regex("[ :]"), "-");
        const auto copy = env.container().tmp() / (fileTime + "_recorder.wav");
        EXPECT_EQ(record.recoderFilePath(), copy.string());
        auto wav = readWav(copy);
        ASSERT_TRUE(wav) << "a WAV that libsndfile reads back";
        EXPECT_NEAR(wav->seconds, 4.0, 0.15);
        // 1.5 s lets the screen close back to the quality-check screen before the next case.
        advance(1.5);
        EXPECT_EQ(top(), check.get());
    }
    // Codes arrive in loop order: 1 for the normal case, then 2 for the abnormal one.
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1, 2}));
}

// A station verdict arrives as a notification and is stored as (1, 3), and no certify record is
// made.
TEST_F(RecorderViewControllerTest, StationVerdictsMakeNoBackup)
{
    auto screen = openRecorder(true);
    stationVerdict(kRecorderId, 1);
    EXPECT_EQ(stored("Recorder"), std::make_pair(1, std::int64_t{3}));
    EXPECT_TRUE(certify->records.empty());
}

// With the record call failing, record() returns false but the status has already moved to 1. The
// timer still ends the attempt, and with no file the player fails and the HUD says so.
TEST_F(RecorderViewControllerTest, ARecorderThatDoesNotStartLeavesNothingToPlay)
{
    applyHandset({{"audio", {{"failingCalls", {{"AVAudioRecorder.record", -1}}}}}});
    auto screen = openRecorder();
    EXPECT_FALSE(screen->record());
    EXPECT_EQ(screen->recorderStatus(), 1) << "the status changes before the recorder refuses";
    // The clock runs on and ends the attempt; there is no recording to play.
    advance(4.0);
    EXPECT_EQ(screen->recorderStatus(), 2);
    EXPECT_FALSE(screen->isPlaying());
    EXPECT_EQ(host::ui::HUD::shared().status(), "播放器初始化异常");
}

// The analytics the stub receives.
class RecorderAnalyticsTest : public RecorderViewControllerTest {
protected:
    // The stub server is started before the server address is overridden to point at it. The
    // channel and identifiers are saved before analytics start, and the failure event must carry
    // them.
    RecorderAnalyticsTest()
    {
        stub::installBusinessRoutes(server);
        auto port = server.start();
        EXPECT_TRUE(port.ok()) << port.error().reason;
        EXPECT_TRUE(VeltraServerConfig::sharedInstance().setServerURLOverride(server.url()));
        DataManager::sharedInstance().setVersionInfo(json{{"channelNameEn", "Demo"}});
        Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
        Util::enSaveForKeyWithStringValue("SERIAL", "F2LXK0ABCDEF");
        Util::enSaveForKeyWithStringValue("ZQ_AppId", "201007");
        ZQCoreStartup::startUsageAnalytics();
    }
    ~RecorderAnalyticsTest() override { server.stop(); }

    // Flushes, then lets the environment run for up to 30 s until nothing is queued or being sent.
    // A body that fails to parse yields a discarded value, which is not an object and so adds
    // nothing. properties_ext holds JSON as a string and is parsed a second time.
    std::vector<json> failEvents()
    {
        auto& client = ZQAnalyticsClient::sharedInstance();
        client.flush();
        env.runUntil([&] { return client.queuedCount() == 0 && !client.isFlushing(); }, host::Seconds(30));
        std::vector<json> events;
        for (const auto& entry : server.requestLog().entries("/trace/log/", "POST"))
            for (const auto& event : json::parse(entry.body, nullptr, false))
                if (event.is_object() && event["event"] == kHitRecorderFailEvent)
                    events.push_back(json::parse(event["properties"]["properties_ext"].get<std::string>()));
        return events;
    }

    stub::StubServer server;
};

// A player that cannot be made leaves nothing playing, shows the HUD message and sends exactly one
// failure event with a type, a non-empty reason and the fixture's identifiers.
TEST_F(RecorderAnalyticsTest, APlayerThatCannotBeMadeReachesTheStubAsHitRecorderFail)
{
    applyHandset({{"audio", {{"failingCalls", {{"AVAudioPlayer.init", -1}}}}}});
    auto screen = openRecorder();
    recordSpeaking(*screen);
    advance(4.0);
    ASSERT_EQ(screen->recorderStatus(), 2);
    EXPECT_FALSE(screen->isPlaying());
    EXPECT_EQ(host::ui::HUD::shared().status(), "播放器初始化异常");
    auto events = failEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "创建播放器错误");
    EXPECT_TRUE(events[0]["reason"].is_string() && !events[0]["reason"].get<std::string>().empty());
    EXPECT_EQ(events[0]["channel"], "Demo");
    EXPECT_EQ(events[0]["imei"], "356789104512345");
    EXPECT_EQ(events[0]["sn"], "F2LXK0ABCDEF");
}

// ---- The station ----

class RecorderStationTest : public RecorderViewControllerTest {
protected:
    // The operation id is also written into the data. The header's second byte is id % 256, so
    // 1002 gives 234, and the replies must echo that header.
    void op(int id, json data = json::object())
    {
        data["operationId"] = id;
        host::NotificationCenter::defaultCenter().post(
            kHandlePCOperationNotification, nullptr,
            json{{std::string(kRobotHeaderKey), json::binary({7, static_cast<std::uint8_t>(id % 256)})},
                 {std::string(kOperationIdKey), id},
                 {std::string(kOperationDataKey), data}});
    }
    static json reply(int result, int operationId)
    {
        return {{"type", 6}, {"data", {{"result", result}, {"operationId", operationId}}}};
    }
    // 16-bit, mono, 16 kHz WAV settings for operation 1001.
    static const json kWav16k;
};

const json RecorderStationTest::kWav16k = {{"bitRate", 16}, {"channel", 1}, {"sampleRate", 16000}, {"encode", "wav"}};

// The announcement adds noNeedSendAudio 1, and its header is the one open() put in the robot data.
TEST_F(RecorderStationTest, TheScreenAnnouncesThatTheStationNeedNotSendAudio)
{
    StationReplies replies;
    openRecorder(true);
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].payload,
              (json{{"type", 5}, {"data", {{"result", 3}, {"itemId", kRecorderId}, {"noNeedSendAudio", 1}}}}));
    EXPECT_EQ(replies.replies[0].header, kStationHeader);
}

// In station mode nothing stops at the fourth tick. Operation 1002 stops the recording and serves
// it resampled to 16 kHz mono from the 44100 Hz voice, 6 s long, and the operator's playback never
// starts.
TEST_F(RecorderStationTest, TheStationRecordsAsLongAsItLikesAndFetchesAMonoFile)
{
    auto screen = openRecorder(true);
    StationReplies replies;
    op(1001, kWav16k);
    host::device::Handset::current().speakIntoRoom(voice(6), 44100);
    advance(6.0);
    EXPECT_TRUE(screen->isRecording()) << "no stop at the fourth tick in station mode";
    EXPECT_EQ(screen->recordDurationLabel()->text(), "6");
    op(1002);
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[0].payload, reply(1, 1001));
    const json& served = replies.replies[1].payload;
    EXPECT_EQ(served["data"]["result"], 1);
    EXPECT_EQ(served["data"]["rate"], 16000);
    EXPECT_EQ(replies.replies[1].header, (std::vector<std::uint8_t>{7, 1002 % 256}));
    const std::string url = served["data"]["filePath"];
    std::smatch m;
    // The captured group is the file's path relative to the documents folder.
    ASSERT_TRUE(std::regex_match(url, m, std::regex(R"(http://192\.168\.1\.23:10125/(RoboticFile/\d+\.wav))"))) << url;
    auto wav = readWav(env.container().documents() / m[1].str());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 16000);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_NEAR(wav->seconds, 6.0, 0.15);
    EXPECT_GT(wav->rms, 0.05);
    EXPECT_EQ(screen->recorderStatus(), 2);
    EXPECT_FALSE(screen->isPlaying()) << "station recordings are not played back";

    // Asked again while idle: the same recording is served again, but nothing was stopped.
    op(1002);
    ASSERT_EQ(replies.replies.size(), 3u);
    EXPECT_EQ(replies.replies[2].payload["data"]["result"], 2);
    EXPECT_NE(replies.replies[2].payload["data"]["filePath"], "");
    EXPECT_NE(replies.replies[2].payload["data"]["filePath"], url) << "a file of its own";
}

TEST_F(RecorderStationTest, ARecordingThatCannotBeSavedIsAnsweredWithTwoAndAnEmptyPath)
{
    // A file where the station files' folder should be.
    std::filesystem::create_directories(env.container().documents());
    // A regular file named RoboticFile blocks the folder, so saving fails. The reply is 2 with an
    // empty path, though the rate is still given.
    std::ofstream(env.container().documents() / "RoboticFile") << "not a folder";
    auto screen = openRecorder(true);
    StationReplies replies;
    op(1001, kWav16k);
    advance(1.0);
    op(1002);
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[1].payload,
              (json{{"type", 6}, {"data", {{"result", 2}, {"operationId", 1002}, {"filePath", ""}, {"rate", 16000}}}}));
    EXPECT_EQ(screen->recorderStatus(), 2) << "stopped all the same";
}

// Settings the recorder can use answer 1 and start recording, and numbers given as text are
// accepted. AAC into a .wav file, nine channels or 4 kHz answer 2 and show the recorder error.
TEST_F(RecorderStationTest, RecorderSettingsItCannotHonourAnswerTwo)
{
    struct Case {
        const char* name;
        json data;
        int result;
    } cases[] = {
        {"16 kHz mono WAV", kWav16k, 1},
        {"the defaults", json::object(), 1},
        {"AAC into a .wav file", {{"bitRate", 16}, {"channel", 1}, {"sampleRate", 16000}, {"encode", "aac"}}, 2},
        {"nine channels", {{"bitRate", 16}, {"channel", 9}, {"sampleRate", 16000}, {"encode", "wav"}}, 2},
        {"4 kHz", {{"channel", 1}, {"sampleRate", 4000}, {"encode", "wav"}}, 2},
        {"rates as text", {{"channel", "1"}, {"sampleRate", "22050"}, {"encode", "wav"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openRecorder(true);
        StationReplies replies;
        op(1001, c.data);
        ASSERT_EQ(replies.replies.size(), 1u);
        EXPECT_EQ(replies.replies[0].payload, reply(c.result, 1001));
        EXPECT_EQ(screen->isRecording(), c.result == 1);
        if (c.result == 2) {
            EXPECT_EQ(host::ui::HUD::shared().status(), "录音机初始化异常");
        }
        // Popping and turning return to the quality-check screen, so each case opens a fresh
        // recorder.
        nav->popViewController(false);
        turn();
    }
}

TEST_F(RecorderStationTest, TonesPlayAfterTheVolumeRampOnTheRequestedRoute)
{
    host::device::Handset::current().setOutputVolume(0.3);
    auto screen = openRecorder(true);
    StationReplies replies;
    op(1003);
    EXPECT_TRUE(replies.replies.empty()) << "answered once the tone plays";
    EXPECT_TRUE(screen->haveRemoteAudio());
    EXPECT_TRUE(screen->isEarPhone());
    // 0.3 s, then 0.1 s per step of 0.1 from 0.3 to 1.0.
    advance(0.3 + 0.65);
    EXPECT_TRUE(replies.replies.empty());
    EXPECT_LT(host::device::Handset::current().outputVolume(), 1.0);
    resetPlayed();
    advance(0.2);
    EXPECT_EQ(host::device::Handset::current().outputVolume(), 1.0);
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].payload, reply(1, 1003));
    EXPECT_EQ(replies.replies[0].header, (std::vector<std::uint8_t>{7, 1003 % 256}));
    advance(1.0);
    EXPECT_GT(played(host::device::kAudioPortReceiver), 0.1) << "the tone on the receiver";
    EXPECT_EQ(played(host::device::kAudioPortSpeaker), 0);

    // 1005 moves it to the loudspeaker; the volume is already at its top.
    op(1005);
    // The volume is already at 1.0, so only the first 0.3 s wait stands before the reply.
    advance(0.35);
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[1].payload, reply(1, 1005));
    resetPlayed();
    advance(1.0);
    EXPECT_GT(played(host::device::kAudioPortSpeaker), 0.1);
    EXPECT_EQ(played(host::device::kAudioPortReceiver), 0);
    // The tone loops on (10 s file) until the station stops it.
    advance(12.0);
    EXPECT_TRUE(screen->isPlaying());
    // Operation 1004 stops the looping tone and clears the remote audio.
    op(1004);
    ASSERT_EQ(replies.replies.size(), 3u);
    EXPECT_EQ(replies.replies[2].payload, reply(1, 1004));
    EXPECT_FALSE(screen->isPlaying());
    EXPECT_FALSE(screen->haveRemoteAudio());

    // The same route again replays without switching.
    op(1005);
    // The route changes at once, before the reply.
    EXPECT_FALSE(screen->isEarPhone());
    advance(0.5);
    ASSERT_EQ(replies.replies.size(), 4u);
    EXPECT_EQ(replies.replies[3].payload, reply(1, 1005));
    EXPECT_TRUE(screen->isPlaying());

    // Recording after a tone: the tone goes, and the recorder really records.
    op(1001, kWav16k);
    ASSERT_EQ(replies.replies.size(), 5u);
    EXPECT_EQ(replies.replies[4].payload, reply(1, 1001));
    EXPECT_FALSE(screen->haveRemoteAudio());
    EXPECT_FALSE(screen->isPlaying());
    EXPECT_TRUE(screen->isRecording());
}

// A player that cannot be made answers 2 at once, for both the receiver tone and the loudspeaker
// tone, and no remote audio is kept.
TEST_F(RecorderStationTest, AToneThatCannotBeLoadedIsAnsweredWithTwo)
{
    applyHandset({{"audio", {{"failingCalls", {{"AVAudioPlayer.init", -1}}}}}});
    auto screen = openRecorder(true);
    StationReplies replies;
    for (int id : {1003, 1005}) {
        SCOPED_TRACE(id);
        op(id);
        ASSERT_FALSE(replies.replies.empty());
        EXPECT_EQ(replies.replies.back().payload, reply(2, id));
        EXPECT_FALSE(screen->haveRemoteAudio());
    }
}

// Stops and unknown ids answer 1 even with nothing playing or recording, and the status stays 0.
TEST_F(RecorderStationTest, StopsAndUnknownOperationsAnswerOne)
{
    auto screen = openRecorder(true);
    StationReplies replies;
    for (int id : {1004, 1006, 1010, 1999}) {
        SCOPED_TRACE(id);
        op(id);
        ASSERT_FALSE(replies.replies.empty());
        EXPECT_EQ(replies.replies.back().payload, reply(1, id));
    }
    EXPECT_EQ(screen->recorderStatus(), 0);
    // 1002 before any recording: nothing to serve.
    op(1002);
    EXPECT_EQ(replies.replies.back().payload, reply(2, 1002));
}

} // namespace
