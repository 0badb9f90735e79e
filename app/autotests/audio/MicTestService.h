#pragma once
// The microphone, speaker and receiver test: plays the 2 kHz tone at full volume out of the
// loudspeaker while the microphone listens through the duplex audio path and the tone detector; once
// the tone is heard it moves the sound to the receiver and listens again. Sub-results "Microphone",
// "Loudspeaker" and "Handset" go into the plain user defaults (2 at the start, 1 when confirmed).
// Main thread; route changes arrive on the session's route thread and are handed to the main queue.
#include "app/autotests/audio/ATFftAnalysis.h"
#include "app/autotests/audio/ATSoundSessionIO.h"
#include "app/core/BaseTestService.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Timer.h"
#include "host/media/AudioPlayer.h"

#include <memory>
#include <string_view>

// Posted on every audio route change, object kVIVIRAHeadphonesYes when the first output of the new
// route is headphones, else kVIVIRAHeadphonesNo.
inline constexpr std::string_view kKeyViviraOther = "KEY_VIVIRA_OTHER";
inline const bool kVIVIRAHeadphonesYes = true;
inline const bool kVIVIRAHeadphonesNo = false;

inline constexpr std::string_view kMicrophoneResultKey = "Microphone";
inline constexpr std::string_view kLoudspeakerResultKey = "Loudspeaker";
inline constexpr std::string_view kHandsetResultKey = "Handset";

class MicTestService : public BaseTestService, public ATToneListener, public host::media::AudioPlayerDelegate {
public:
    MicTestService();
    ~MicTestService() override;

    void startTest() override;
    void stopTest() override;
    // Observer of "KEY_VIVIRA_OTHER": restarts the tone phase (nothing while one runs).
    void startTest(const host::Notification* notification);
    void action();
    void checkHZ(int hz) override;
    void detectionVoice();
    void startTestReceiver();
    void handleRouteChange(const host::Notification& notification);
    void adjustVolumeToMax();
    void startSoundSessionIO();
    void stopSoundSessionIO();
    void stopAction();
    void stopRecord();
    double getVolumeLevel() const;

    void testPass() override;
    void testFailed() override;
    using BaseTestService::testFailed;

    void audioPlayerDidFinishPlaying(host::media::AudioPlayer&, bool) override {}

    // State, for the screens and tests.
    bool hasAction() const { return m_hasAction; }
    bool isEnd() const { return m_isEnd; }
    int duration() const { return m_duration; }
    double curHZ() const { return m_curHZ; }
    bool isSpeakerOk() const { return m_isSpeakerOk; }
    bool isReceiverOk() const { return m_isReceiverOk; }
    bool isReceiverTestCanStart() const { return m_isReceiverTestCanStart; }
    const std::shared_ptr<ATSoundSessionIO>& soundSessionIO() const { return m_soundSessionIO; }
    const std::shared_ptr<host::media::AudioPlayer>& audioPlayer() const { return m_audioPlayer; }

private:
    void startWatchdog();
    void stopWatchdog();
    void scheduleVerdict(bool pass);

    bool m_hasAction = false;
    bool m_isEnd = false;
    int m_duration = 0;
    double m_curHZ = 0;
    std::unique_ptr<host::Timer> m_timer;
    bool m_isSpeakerOk = false;
    bool m_isReceiverOk = false;
    bool m_isReceiverTestCanStart = false;
    std::shared_ptr<host::media::AudioPlayer> m_audioPlayer;
    std::shared_ptr<ATSoundSessionIO> m_soundSessionIO;
    host::ObserverToken m_otherObserver;
    host::ObserverToken m_routeObserver;
};
