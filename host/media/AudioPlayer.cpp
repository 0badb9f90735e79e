/*
 * Decodes a sound file once, to mono floats, when the player is created, and plays it through a
 * shared Source that the audio engine mixes on its thread. The Source converts the sound to the
 * hardware rate on first use or when the rate changes. It keeps position, volume and loop counts
 * under its mutex, because the main thread's setters and the engine's mix both touch them. When
 * the sound ends, mix posts finished to the main queue, which unregisters the source and tells the
 * delegate.
 */
#include "host/media/AudioPlayer.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/media/AudioEngine.h"

#include <mpg123.h>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace host::media {

namespace {

constexpr long long kPlayerFileError = 1685348671; // 'dta?'

std::string lowerExtension(const std::filesystem::path& path)
{
    // The extension is lowercased so ".MP3" and ".mp3" pick the same decoder.
    std::string ext = path.extension().string();
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

ErrorOr<DecodedSound> decodeMp3(const std::filesystem::path& path)
{
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h)
        return Error{kPlayerFileError, "mpg123: " + std::string(mpg123_plain_strerror(err))};
    // Asks mpg123 for float output and quiet operation.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    DecodedSound out;
    if (mpg123_open(h, path.c_str()) != MPG123_OK) {
        mpg123_delete(h);
        return Error{kPlayerFileError, "cannot open " + path.filename().string()};
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || channels < 1) {
        mpg123_close(h);
        mpg123_delete(h);
        return Error{kPlayerFileError, path.filename().string() + " is not an MP3 file"};
    }
    // Pins the output to 32-bit float at the stream's own rate and channel count, so every read
    // below decodes into the same layout.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_FLOAT_32);
    std::vector<float> buffer(8192);
    for (;;) {
        std::size_t done = 0;
        int r = mpg123_read(h, reinterpret_cast<unsigned char*>(buffer.data()), buffer.size() * sizeof(float), &done);
        // Bytes become frames: 32768 bytes of stereo float is 32768 / 4 / 2 = 4096 frames.
        const std::size_t frames = done / sizeof(float) / static_cast<std::size_t>(channels);
        // The channels are averaged into one sample: a stereo frame (0.5, -0.1) becomes 0.2.
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += buffer[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            out.samples.push_back(sum / static_cast<float>(channels));
        }
        // The samples from this read are kept before the end check, so data returned along with
        // MPG123_DONE isn't lost.
        if (r == MPG123_DONE)
            break;
        // MPG123_NEW_FORMAT is tolerated; any other non-OK result fails the whole decode.
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            mpg123_close(h);
            mpg123_delete(h);
            return Error{kPlayerFileError, path.filename().string() + ": " + mpg123_strerror(h)};
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    out.sampleRate = static_cast<double>(rate);
    out.channels = channels;
    return out;
}

ErrorOr<DecodedSound> decodeSndfile(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return Error{kPlayerFileError, path.filename().string() + ": " + sf_strerror(nullptr)};
    DecodedSound out;
    out.sampleRate = info.samplerate;
    out.channels = info.channels;
    // Room for 4096 frames of all channels, with at least one channel.
    std::vector<float> frame(static_cast<std::size_t>(std::max(1, info.channels)) * 4096);
    for (;;) {
        const sf_count_t n = sf_readf_float(f, frame.data(), 4096);
        // A zero count, whether at the end or on a read error, ends decoding with what was read so
        // far.
        if (n <= 0)
            break;
        for (sf_count_t i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += frame[static_cast<std::size_t>(i * info.channels + c)];
            out.samples.push_back(sum / static_cast<float>(info.channels));
        }
    }
    sf_close(f);
    return out;
}

} // namespace

ErrorOr<DecodedSound> decodeSoundFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Error{kPlayerFileError, "no such file: " + path.filename().string()};
    // Only ".mp3" goes to mpg123; every other extension goes to libsndfile.
    auto decoded = lowerExtension(path) == ".mp3" ? decodeMp3(path) : decodeSndfile(path);
    // A decode that yields no samples, or a rate that isn't positive (the negated test also
    // rejects NaN), becomes an error.
    if (decoded.ok() && (decoded.value().samples.empty() || !(decoded.value().sampleRate > 0)))
        return Error{kPlayerFileError, path.filename().string() + " holds no sound"};
    return decoded;
}

std::vector<float> resample(const std::vector<float>& samples, double from, double to)
{
    // Equal rates, no samples, or a rate that isn't positive return the input unchanged.
    if (from == to || samples.empty() || !(from > 0) || !(to > 0))
        return samples;
    const double ratio = to / from;
    // Room for the converted length plus slack: 44100 samples from 44100 to 48000 Hz gives 48000 +
    // 16 = 48016 slots, trimmed below to what was generated.
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(samples.size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = static_cast<long>(samples.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    // A converter failure returns no samples.
    if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0)
        return {};
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    return out;
}

// What the engine pulls: the sound at the hardware rate, its position and loops.
struct AudioPlayer::Source final : AudioEngine::Source {
    std::weak_ptr<AudioPlayer> player;
    std::shared_ptr<const std::vector<float>> original;
    double originalRate = 0;

    mutable std::mutex mutex;
    std::vector<float> atRate;
    double rate = 0;
    // Kept in seconds, so the place survives a change of hardware rate.
    double position = 0; // seconds
    float volume = 1;
    int loops = 0;
    // Counts down the loops still to play in this run; -1 never counts down.
    int loopsLeft = 0;
    bool playing = false;
    // Makes the end-of-play post happen once per play.
    bool finishPosted = false;

    void mix(float* out, std::size_t frames, double hwRate) override
    {
        std::unique_lock lock(mutex);
        if (!playing)
            return;
        // Converts lazily on the audio thread, the first time and whenever the hardware rate
        // changes.
        if (rate != hwRate) {
            atRate = resample(*original, originalRate, hwRate);
            rate = hwRate;
        }
        // Seconds become a frame index: 1.5 s at 48000 Hz is frame 72000.
        auto at = static_cast<std::size_t>(std::llround(position * rate));
        for (std::size_t i = 0; i < frames; ++i) {
            if (at >= atRate.size()) {
                // At the end with no loops left, playback stops and rewinds to 0, and finished is
                // posted to the main queue once.
                if (loopsLeft == 0) {
                    playing = false;
                    at = 0;
                    position = 0;
                    if (!finishPosted) {
                        finishPosted = true;
                        std::weak_ptr<AudioPlayer> weak = player;
                        DispatchQueue::main().async([weak] {
                            if (auto p = weak.lock())
                                p->finished();
                        });
                    }
                    return;
                }
                // With numberOfLoops 1, loopsLeft starts at 1; the first end drops it to 0 and
                // rewinds, and the second end stops, so the sound plays twice.
                if (loopsLeft > 0)
                    --loopsLeft;
                at = 0;
            }
            out[i] += volume * atRate[at++];
        }
        position = static_cast<double>(at) / rate;
    }
};

ErrorOr<std::shared_ptr<AudioPlayer>> AudioPlayer::create(const std::filesystem::path& path)
{
    // A nonzero failing status from the profile is returned as the error before any decoding.
    if (auto status = device::Handset::current().audio().failingStatus("AVAudioPlayer.init"))
        return Error{status, "the player could not be made"};
    auto decoded = decodeSoundFile(path);
    if (!decoded.ok())
        return decoded.error();
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(path, std::move(decoded.value())));
}

AudioPlayer::AudioPlayer(std::filesystem::path path, DecodedSound sound)
    : m_path(std::move(path)), m_sound(std::move(sound)), m_source(std::make_shared<Source>())
{
    // The samples are copied into a shared const vector that the Source reads; m_sound keeps its
    // own copy for duration.
    m_source->original = std::make_shared<const std::vector<float>>(m_sound.samples);
    m_source->originalRate = m_sound.sampleRate;
}

AudioPlayer::~AudioPlayer()
{
    // The engine holds the source; without its player it must not play on.
    {
        // Stops playback under the lock first, so any later mix call returns at once.
        std::lock_guard lock(m_source->mutex);
        m_source->playing = false;
    }
    // Unregistering only happens while an environment exists; removeSource waits for a cycle in
    // flight.
    if (auto* env = AppEnvironment::currentOrNull())
        env->singleton<AudioEngine>().removeSource(m_source.get());
}

bool AudioPlayer::prepareToPlay()
{
    m_prepared = true;
    return true;
}

bool AudioPlayer::play()
{
    if (device::Handset::current().audio().failingStatus("AVAudioPlayer.play"))
        return false;
    m_prepared = true;
    // The back-pointer is set here, because weak_from_this is empty while the constructor runs.
    if (m_source->player.expired())
        m_source->player = weak_from_this();
    {
        std::lock_guard lock(m_source->mutex);
        // Already playing: the source is already registered, so nothing changes.
        if (m_source->playing)
            return true;
        m_source->playing = true;
        m_source->finishPosted = false;
        m_source->loopsLeft = m_source->loops;
    }
    auto& engine = AudioEngine::shared();
    // Remove-then-add leaves the source registered exactly once, even if a pause left it in the
    // list.
    engine.removeSource(m_source.get());
    engine.addSource(m_source);
    return true;
}

// The source stays registered and keeps its position; mix returns at once while paused, and the
// engine keeps cycling for it.
void AudioPlayer::pause()
{
    std::lock_guard lock(m_source->mutex);
    m_source->playing = false;
}

// Unregisters the source; the position is left as it is.
void AudioPlayer::stop()
{
    {
        std::lock_guard lock(m_source->mutex);
        m_source->playing = false;
    }
    AudioEngine::shared().removeSource(m_source.get());
}

bool AudioPlayer::isPlaying() const
{
    std::lock_guard lock(m_source->mutex);
    return m_source->playing;
}

// Samples over rate: 441000 samples at 44100 Hz give 10 s.
double AudioPlayer::duration() const { return static_cast<double>(m_sound.samples.size()) / m_sound.sampleRate; }

double AudioPlayer::currentTime() const
{
    std::lock_guard lock(m_source->mutex);
    return m_source->position;
}

void AudioPlayer::setCurrentTime(double seconds)
{
    std::lock_guard lock(m_source->mutex);
    // Clamped to the sound's length: 12 s on a 10 s sound becomes 10, and the next mix then hits
    // the end.
    m_source->position = std::clamp(seconds, 0.0, duration());
}

float AudioPlayer::volume() const
{
    std::lock_guard lock(m_source->mutex);
    return m_source->volume;
}

void AudioPlayer::setVolume(float volume)
{
    std::lock_guard lock(m_source->mutex);
    m_source->volume = std::clamp(volume, 0.0f, 1.0f);
}

int AudioPlayer::numberOfLoops() const
{
    std::lock_guard lock(m_source->mutex);
    return m_source->loops;
}

void AudioPlayer::setNumberOfLoops(int loops)
{
    std::lock_guard lock(m_source->mutex);
    // Values below -1 become -1. A running play keeps its current countdown; the new count applies
    // from the next play.
    m_source->loops = std::max(-1, loops);
    if (!m_source->playing)
        m_source->loopsLeft = m_source->loops;
}

void AudioPlayer::finished()
{
    // Runs on the main queue after mix posts it; the source is unregistered before the delegate
    // hears of the finish.
    AudioEngine::shared().removeSource(m_source.get());
    if (auto delegate = m_delegate.lock())
        delegate->audioPlayerDidFinishPlaying(*this, true);
}

} // namespace host::media
