#pragma once
// The platform's audio-capture facility for one microphone: the input devices with their data
// sources, the choice of one, its stream's sample rate, and float buffers handed to a delegate on the
// audio thread while fetching. Main thread, except the delegate's calls.
#include <memory>
#include <string>
#include <vector>

namespace host::media {

struct AudioInputDevice {
    std::string name;
    std::string dataSource; // the data source's orientation: "Bottom", "Front", "Back"
};

class AudioCaptureDelegate {
public:
    virtual ~AudioCaptureDelegate() = default;
    // Audio thread: one buffer per channel (one channel here), frames each.
    virtual void hasAudioReceived(const float* const* buffers, std::size_t frames, int channels) = 0;
};

class AudioCapture {
public:
    explicit AudioCapture(std::weak_ptr<AudioCaptureDelegate> delegate);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // The handset's microphones in order; none when the phone has no audio input.
    static std::vector<AudioInputDevice> inputDevices();
    const AudioInputDevice& device() const;
    void setDevice(const AudioInputDevice& device);
    double streamSampleRate() const;

    void startFetchingAudio();
    void stopFetchingAudio();
    bool isFetching() const;

private:
    struct Tap;
    std::shared_ptr<Tap> m_tap;
    AudioInputDevice m_device;
    bool m_fetching = false;
};

} // namespace host::media
