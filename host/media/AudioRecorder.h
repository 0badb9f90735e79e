#pragma once
// The platform's audio recorder: records the session's microphone into a real file (WAV or CAF by
// the file's extension, written by libsndfile) at the settings' rate and channels, converted from
// the hardware rate by libsamplerate. Settings it cannot honour are refused when it is made (a
// compressed format into a WAV or CAF file, channels outside 1-2, rates outside 8000-192000, bit
// depths other than 8, 16, 24, 32). Main thread; the samples arrive on the audio thread.
#include "host/foundation/ErrorOr.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>

namespace host::media {

// The platform's settings keys.
inline constexpr const char* kAVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* kAVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* kAVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* kAVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
inline constexpr const char* kAVLinearPCMIsBigEndianKey = "AVLinearPCMIsBigEndianKey";
inline constexpr const char* kAVLinearPCMIsFloatKey = "AVLinearPCMIsFloatKey";
inline constexpr const char* kAVLinearPCMIsNonInterleaved = "AVLinearPCMIsNonInterleaved";
inline constexpr const char* kAVEncoderAudioQualityKey = "AVEncoderAudioQualityKey";
inline constexpr const char* kAVEncoderBitRateKey = "AVEncoderBitRateKey";
// Format ids.
inline constexpr long long kAudioFormatIdLinearPCM = 0x6c70636d; // 'lpcm'
inline constexpr long long kAudioFormatIdMPEG4AAC = 0x61616320;  // 'aac '

class AudioRecorder;

// Told on the main queue: a recording ended (stop, or a write that failed), and a write failed.
class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    // successfully: the file was written and closed without an error.
    virtual void audioRecorderDidFinishRecording(AudioRecorder& recorder, bool successfully) = 0;
    virtual void audioRecorderEncodeErrorDidOccur(AudioRecorder& recorder, const Error& error) = 0;
};

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    // Refuses settings it cannot honour, with the platform's format error.
    static ErrorOr<std::shared_ptr<AudioRecorder>> create(const std::filesystem::path& path,
                                                          const nlohmann::json& settings);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    bool prepareToRecord();
    // Starts (or resumes) recording; NO when the file cannot be written or the profile makes
    // "AVAudioRecorder.record" fail.
    bool record();
    void pause();
    // Stops and closes the file; the delegate hears of it on the main queue (when a file was open).
    void stop();
    bool isRecording() const;
    // Seconds recorded so far.
    double currentTime() const;
    bool meteringEnabled() const { return m_metering; }
    void setMeteringEnabled(bool on) { m_metering = on; }
    bool deleteRecording();
    const std::filesystem::path& url() const { return m_path; }
    double sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    struct Tap;
    AudioRecorder(std::filesystem::path path, double rate, int channels, int format);

    std::filesystem::path m_path;
    double m_rate;
    int m_channels;
    int m_format; // libsndfile's
    bool m_metering = false;
    std::shared_ptr<Tap> m_tap;
    std::weak_ptr<AudioRecorderDelegate> m_delegate;
};

} // namespace host::media
