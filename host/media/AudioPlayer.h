#pragma once
// The platform's audio player: plays one file (MP3 through mpg123, WAV and CAF through libsndfile),
// decoded at creation, through the audio engine at the hardware rate (converted by libsamplerate),
// at its own volume times the system volume, out of the session's current route. Loops as told;
// at the end the delegate hears of it on the main queue. Main thread, except the engine's pulls.
// The profile can make creation or play fail ("audio.failingCalls": "AVAudioPlayer.init",
// "AVAudioPlayer.play").
#include "host/foundation/ErrorOr.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace host::media {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) = 0;
    // Files are decoded when the player is made, so playing never meets a decoding error; the
    // callback is there for delegates written for players that decode as they go.
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer&, const Error&) {}
};

// Decodes a sound file into mono float samples (the channels averaged); an error for a missing,
// empty or undecodable file.
struct DecodedSound {
    std::vector<float> samples;
    double sampleRate = 0;
    int channels = 0;
};
ErrorOr<DecodedSound> decodeSoundFile(const std::filesystem::path& path);
// Converts mono samples from one rate to another (libsamplerate).
std::vector<float> resample(const std::vector<float>& samples, double from, double to);

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    static ErrorOr<std::shared_ptr<AudioPlayer>> create(const std::filesystem::path& path);
    ~AudioPlayer();

    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;

    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    float volume() const;
    void setVolume(float volume);
    // -1 loops forever; n plays n + 1 times.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::filesystem::path& url() const { return m_path; }

private:
    struct Source;
    explicit AudioPlayer(std::filesystem::path path, DecodedSound sound);
    void finished();

    std::filesystem::path m_path;
    DecodedSound m_sound;
    std::weak_ptr<AudioPlayerDelegate> m_delegate;
    std::shared_ptr<Source> m_source;
    bool m_prepared = false;
};

} // namespace host::media
