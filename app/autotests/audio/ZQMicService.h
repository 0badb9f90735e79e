#pragma once
// The front and back microphone tests (one body, the side as parameter): select the microphone whose
// data source faces that side, play the 1 kHz tone for 2.0 s, follow the strongest frequency it hears
// with a rolling FFT, and pass when the tone dominates (more than 80 % of the peaks within 5 Hz of
// 1000 Hz) or when the peaks spread over more than 200 Hz. A run without a verdict fails 5.0 s after
// it began checking. Main thread; the capture and FFT callbacks run on the audio thread.
#include "app/core/BaseTestService.h"
#include "host/media/AudioCapture.h"
#include "host/media/AudioPlayer.h"
#include "host/media/RollingFft.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZQMicService : public BaseTestService,
                     public host::media::AudioCaptureDelegate,
                     public host::media::RollingFftDelegate,
                     public host::media::AudioPlayerDelegate {
public:
    ~ZQMicService() override;

    void startTest() override;
    void stopTest() override;
    void check();
    bool playMusic();
    void delayStopPlay();
    void caculateResult();
    void handleTimeout();

    void hasAudioReceived(const float* const* buffers, std::size_t frames, int channels) override;
    void fftUpdated(host::media::RollingFft& fft, float maxFrequency) override;
    void audioPlayerDidFinishPlaying(host::media::AudioPlayer& player, bool successfully) override;

    bool playing() const { return m_playing; }
    bool hasCalculate() const { return m_hasCalculate; }
    std::int64_t passSoundCheckCount() const { return m_passSoundCheckCount; }
    const std::vector<float>& fArr() const { return m_fArr; }
    const host::media::AudioCapture* microphone() const { return m_microphone.get(); }

protected:
    // front: the data source's orientation ("Front" or "Back") and the start log's text.
    ZQMicService(std::string orientation, std::string startLog);

private:
    std::string m_orientation;
    std::string m_startLog;
    bool m_playing = false;
    bool m_hasCalculate = false;
    std::int64_t m_passSoundCheckCount = 0;
    std::vector<float> m_fArr;
    std::shared_ptr<host::media::AudioPlayer> m_audioPlayer;
    std::unique_ptr<host::media::AudioCapture> m_microphone;
    std::shared_ptr<host::media::RollingFft> m_fft;
};

class ZQMicFrontService : public ZQMicService {
public:
    ZQMicFrontService();
};

class ZQMicBackService : public ZQMicService {
public:
    ZQMicBackService();
};
