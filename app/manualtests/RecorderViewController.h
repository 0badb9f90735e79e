#pragma once
// The recorder item: the operator records a short phrase (at most three seconds: the fourth tick of
// the recording clock stops it), hears it played back through the loudspeaker, switches it to the
// receiver and back with the assist button, and judges. The verdict buttons appear only once the
// route has been switched. Either verdict keeps a copy of the recording as certify evidence.
//
// In station mode the station records with its own settings (1001) for as long as it likes, stops
// and fetches the file over HTTP (1002), and has the screen play a 1 kHz tone through the receiver
// (1003) or the loudspeaker (1005), raising the system volume first, and stop it (1004, 1006).
// Main thread; the recorder's and player's callbacks arrive there too.
#include "app/baselib/KelvoReceiveActionProtocol.h"
#include "app/manualtests/AppTestViewController.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Timer.h"
#include "host/media/AudioPlayer.h"
#include "host/media/AudioRecorder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {
class Slider;
class VolumeView;
} // namespace host::ui

inline constexpr std::string_view kHitRecorderFailEvent = "hitRecorderFail";

class RecorderViewController : public AppTestViewController,
                               public host::media::AudioRecorderDelegate,
                               public host::media::AudioPlayerDelegate,
                               public KelvoReceiveActionProtocol {
public:
    RecorderViewController();
    ~RecorderViewController() override;

    static constexpr std::int32_t kTestItemId = 0x20000000;
    static constexpr int kOperationStartRecording = 1001;
    static constexpr int kOperationStopAndServe = 1002;
    static constexpr int kOperationToneByReceiver = 1003;
    static constexpr int kOperationStopTone = 1004;
    static constexpr int kOperationToneByLoudspeaker = 1005;
    static constexpr int kOperationStopToneToo = 1006;
    // Seconds of a manual recording; the tick after the last stops it.
    static constexpr std::int64_t kManualRecordLimit = 3;
    static constexpr double kHudSeconds = 2.0;
    static constexpr double kVolumeStep = 0.1;
    static constexpr double kVolumeStepDelay = 0.1;
    static constexpr double kStationPlayDelay = 0.3;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    std::string defaultRequestActionIdentifier() const override { return "RecorderViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonPressed() override;
    void initUI();

    // The record button (also the content picture and the station's 1001): starts, stops or replays.
    bool record();
    void timerSelector();
    void stopTimer();
    void setRecorderStatus(std::int64_t status);
    // Toggles between receiver (selected) and loudspeaker and replays.
    void switchSession(host::ui::Button& sender);
    void tapAssistButton() override;
    void tapContentImage() override { record(); }

    void playWith(std::string_view category);
    void playAudio();
    void stopPlay();
    // Loads the station's looping 1 kHz tone into audioPlayer; NO when it cannot be made.
    bool reloadPlayer();
    void graduallyTurnUpVolumeAndPlay();
    void sendStartRes();

    void setAudioSession();
    void setupRecorder();
    std::filesystem::path getRecorderFile() const;
    std::filesystem::path recordFileDirecroryPath() const;
    nlohmann::json getAudioSettingWithCAF() const;
    void reset();
    // Stores the data for the station; the URL it fetches it from, or nothing.
    std::optional<std::string> saveFile(std::string_view data, std::string_view fileSuffix);

    void handlePCOperation(const host::Notification& notification) override;

    using AppTestViewController::testFailed;
    void testPass() override;
    void testFailed() override;
    void backupRecorder(bool success);
    void hitRecorderFail(const std::string& type, const nlohmann::json& para);

    // ---- Recorder and player callbacks ----
    void audioRecorderDidFinishRecording(host::media::AudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(host::media::AudioRecorder& recorder, const host::Error& error) override;
    void audioPlayerDidFinishPlaying(host::media::AudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(host::media::AudioPlayer& player, const host::Error& error) override;

    // The player of the recording, made on first use (nothing when it cannot be made).
    std::shared_ptr<host::media::AudioPlayer> audioPlayer();
    const std::shared_ptr<host::media::AudioRecorder>& audioRecorder() const { return m_audioRecorder; }
    // The system volume view's slider, found by its class description; nothing without one.
    host::ui::Slider* volumeViewSlider();

    // ---- State and views, for tests and the operator ----
    std::int64_t recorderStatus() const { return m_recorderStatus; }
    std::int64_t repeatCount() const { return m_repeatCount; }
    bool isEarPhone() const { return m_isEarPhone; }
    bool haveRemoteAudio() const { return m_haveRemoteAudio; }
    bool hasPlayNormal() const { return m_hasPlayNormal; }
    bool hasShowResultBtn() const { return m_hasShowResultBtn; }
    std::int64_t operationId() const { return m_operationId; }
    const std::shared_ptr<ZQButton>& recordBtn() const { return m_recordBtn; }
    const std::shared_ptr<host::ui::Label>& recordDurationLabel() const { return m_recordDurationLabel; }
    const std::shared_ptr<host::ui::Button>& switchSessionButton() const { return m_switchSessionButton; }
    bool isRecording() const { return m_audioRecorder && m_audioRecorder->isRecording(); }
    bool isPlaying() const { return m_audioPlayer && m_audioPlayer->isPlaying(); }

private:
    void showRouteTexts();
    void releaseRemoteAudio();
    void reply(const std::vector<std::uint8_t>& header, std::int64_t operationId, int result,
               const nlohmann::json& extra = nlohmann::json::object());
    std::string playingImage() const { return m_isEarPhone ? "receiver_play" : "speaker_play"; }

    std::shared_ptr<host::media::AudioRecorder> m_audioRecorder;
    std::shared_ptr<host::media::AudioPlayer> m_audioPlayer;
    std::int64_t m_recorderStatus = 0;
    std::unique_ptr<host::Timer> m_timer;
    std::int64_t m_repeatCount = 0;
    std::shared_ptr<host::ui::Label> m_recordDurationLabel;
    std::shared_ptr<ZQButton> m_recordBtn;
    std::shared_ptr<host::ui::Button> m_switchSessionButton;
    bool m_isEarPhone = false;
    bool m_haveRemoteAudio = false;
    bool m_hasPlayNormal = false;
    std::vector<std::uint8_t> m_startArguHeaderData;
    std::int64_t m_operationId = 0;
    std::int64_t m_bitRate = 0;
    std::int64_t m_channel = 0;
    std::int64_t m_sampleRate = 0;
    std::optional<std::string> m_encode;
    bool m_hasShowResultBtn = false;
    std::shared_ptr<host::ui::VolumeView> m_volumeView;
    host::ObserverToken m_backgroundObserver;
};
