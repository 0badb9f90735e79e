#pragma once
// The automatic recorder test: records 0.3 s from the microphone into Documents/RecordFile/
// ZJRecordAuto.wav, then plays the file back under the play-and-record category and again under the
// playback category; it passes when both playbacks start. The sound itself is not judged. Main thread.
#include "app/core/BaseTestService.h"
#include "host/media/AudioPlayer.h"
#include "host/media/AudioRecorder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class ZQRecorderAutoService : public BaseTestService {
public:
    ~ZQRecorderAutoService() override;

    void startTest() override;
    void stopTest() override;
    void check();
    void setAudioSession();
    bool playWith(std::string_view category);
    void stopPlay();

    std::shared_ptr<host::media::AudioRecorder> audioRecorder();
    std::shared_ptr<host::media::AudioPlayer> audioPlayer();
    std::filesystem::path getRecorderFile() const;
    std::filesystem::path recordFileDirecroryPath() const;
    nlohmann::json getAudioSettingWithCAF() const;

private:
    std::shared_ptr<host::media::AudioRecorder> m_audioRecorder;
    std::shared_ptr<host::media::AudioPlayer> m_audioPlayer;
};
