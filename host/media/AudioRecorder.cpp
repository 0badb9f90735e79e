/*
 * Records microphone samples into an audio file. create() turns a settings object into a
 * libsndfile container and sample format, or refuses it, and the recorder owns a shared Tap that
 * the audio engine calls on its audio thread. prepareToRecord() opens the file and a one-channel
 * libsamplerate converter inside the Tap, and record() marks the Tap as recording and registers it
 * with the engine. Each captured block is resampled to the file's rate, copied into every channel
 * and written. The Tap's mutex guards all state the two threads share, and stop() or a failed
 * write ends the recording, with the delegate told on the main queue.
 */
#include "host/media/AudioRecorder.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/media/AudioEngine.h"

#include <nlohmann/json.hpp>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

namespace host::media {

namespace {

constexpr long long kFormatError = 1718449215; // 'fmt?'

// Reads a numeric setting, treating true and false as 1 and 0; a missing key, a settings value
// that is not an object, or any other type gives the fallback.
double numberOr(const nlohmann::json& settings, const char* key, double fallback)
{
    if (!settings.is_object())
        return fallback;
    auto it = settings.find(key);
    if (it == settings.end() || !it->is_number())
        return it != settings.end() && it->is_boolean() ? (it->get<bool>() ? 1 : 0) : fallback;
    return it->get<double>();
}

} // namespace

// The engine's listener: converts the microphone to the file's rate and writes it.
struct AudioRecorder::Tap final : AudioEngine::Listener {
    std::mutex mutex;
    // Owned by the Tap from prepareToRecord() until close(); while it is null, captured() drops
    // every block.
    SNDFILE* file = nullptr;
    SRC_STATE* converter = nullptr;
    double fileRate = 44100;
    int channels = 1;
    bool recording = false;
    // A write that failed: recording ends there, and the owner is told once.
    bool writeFailed = false;
    std::function<void()> onWriteError;
    // Frames libsndfile actually accepted since the file was opened; currentTime() divides this by
    // the rate.
    std::int64_t framesWritten = 0;
    // Scratch buffers reused across blocks, so once they reach the largest block size they stop
    // reallocating.
    std::vector<float> converted, interleaved;

    void captured(const float* samples, std::size_t frames, double rate) override
    {
        std::lock_guard lock(mutex);
        if (!recording || !file || !converter)
            return;
        const double ratio = fileRate / rate;
        // Room for the resampled block plus 64 frames of slack: 512 frames at 48000 Hz into a
        // 44100 Hz file gives a ratio of 0.91875, and 470.4 rounds up to 471, so 535 frames.
        converted.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 64);
        SRC_DATA data{};
        data.data_in = samples;
        data.input_frames = static_cast<long>(frames);
        data.data_out = converted.data();
        data.output_frames = static_cast<long>(converted.size());
        data.src_ratio = ratio;
        // A conversion error drops only this block; recording goes on with the next one.
        if (src_process(converter, &data) != 0)
            return;
        const auto n = static_cast<std::size_t>(data.output_frames_gen);
        // The converter is mono, so each output frame is copied into every channel of the file,
        // clamped to -1..1.
        interleaved.resize(n * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    std::clamp(converted[i], -1.0f, 1.0f);
        const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(n));
        framesWritten += written;
        // A short write stops recording and calls onWriteError, which only queues work on the main
        // queue, so no delegate code runs under this lock; writeFailed makes it fire once per
        // file.
        if (written != static_cast<sf_count_t>(n) && !writeFailed) {
            writeFailed = true;
            recording = false;
            if (onWriteError)
                onWriteError();
        }
    }

    // Whether a file was open, and whether it was written and closed cleanly.
    std::pair<bool, bool> close()
    {
        std::lock_guard lock(mutex);
        recording = false;
        // A second call finds no file, so wasOpen is false and stop() tells no one.
        const bool wasOpen = file != nullptr;
        // The result is clean only if no write failed and sf_close also returns 0.
        bool clean = !writeFailed;
        if (file)
            clean = sf_close(file) == 0 && clean;
        file = nullptr;
        if (converter)
            src_delete(converter);
        converter = nullptr;
        return {wasOpen, clean};
    }
};

ErrorOr<std::shared_ptr<AudioRecorder>> AudioRecorder::create(const std::filesystem::path& path,
                                                               const nlohmann::json& settings)
{
    // The extension is lowercased so ".WAV" and ".wav" pick the same container; any other
    // extension is refused before the settings are read.
    std::string ext = path.extension().string();
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int container = 0;
    if (ext == ".wav")
        container = SF_FORMAT_WAV;
    else if (ext == ".caf")
        container = SF_FORMAT_CAF;
    else if (ext == ".aif" || ext == ".aiff")
        container = SF_FORMAT_AIFF;
    else
        return Error{kFormatError, "the recorder cannot write a \"" + ext + "\" file"};
    // A missing format id counts as linear PCM; a boolean true reads as 1 and is refused like any
    // other id.
    const double formatId = numberOr(settings, kAVFormatIDKey, static_cast<double>(kAudioFormatIdLinearPCM));
    if (formatId != static_cast<double>(kAudioFormatIdLinearPCM))
        return Error{kFormatError, "the recorder writes linear PCM only into a \"" + ext + "\" file"};
    const double rate = numberOr(settings, kAVSampleRateKey, 44100.0);
    // The negated range test lets only rates from 8000 to 192000 inclusive through.
    if (!(rate >= 8000 && rate <= 192000))
        return Error{kFormatError, "the recorder cannot record at this sample rate"};
    const double channels = numberOr(settings, kAVNumberOfChannelsKey, 2.0);
    // The channel count must be exactly 1 or 2; 0 or 1.5 is refused.
    if (channels != 1 && channels != 2)
        return Error{kFormatError, "the recorder records one or two channels"};
    const double depth = numberOr(settings, kAVLinearPCMBitDepthKey, 16.0);
    const bool isFloat = numberOr(settings, kAVLinearPCMIsFloatKey, 0) != 0;
    int subtype = 0;
    // Float needs 32 bits; integer PCM takes 8, 16, 24 or 32 bits, with 8-bit samples unsigned in
    // WAV and signed in AIFF or CAF.
    if (isFloat && depth == 32)
        subtype = SF_FORMAT_FLOAT;
    else if (!isFloat && depth == 16)
        subtype = SF_FORMAT_PCM_16;
    else if (!isFloat && depth == 24)
        subtype = SF_FORMAT_PCM_24;
    else if (!isFloat && depth == 32)
        subtype = SF_FORMAT_PCM_32;
    else if (!isFloat && depth == 8)
        subtype = container == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    else
        return Error{kFormatError, "the recorder cannot write this bit depth"};
    // Only WAV refuses big-endian; for the other containers the flag is read but not passed into
    // the format.
    if (numberOr(settings, kAVLinearPCMIsBigEndianKey, 0) != 0 && container == SF_FORMAT_WAV)
        return Error{kFormatError, "a WAV file is little-endian"};
    // Built with new because the constructor is private, which std::make_shared cannot reach.
    return std::shared_ptr<AudioRecorder>(
        new AudioRecorder(path, rate, static_cast<int>(channels), container | subtype));
}

AudioRecorder::AudioRecorder(std::filesystem::path path, double rate, int channels, int format)
    : m_path(std::move(path)), m_rate(rate), m_channels(channels), m_format(format), m_tap(std::make_shared<Tap>())
{
    m_tap->fileRate = rate;
    m_tap->channels = channels;
}

namespace {

// Runs on the main queue with the recorder and its delegate, when both are still there.
void tellDelegate(const std::weak_ptr<AudioRecorder>& recorder,
                  std::function<void(AudioRecorder&, AudioRecorderDelegate&)> call,
                  std::weak_ptr<AudioRecorderDelegate> delegate)
{
    // Both pointers are weak, so a call queued after the recorder or the delegate is gone is
    // dropped.
    DispatchQueue::main().async([recorder, delegate, call = std::move(call)] {
        auto r = recorder.lock();
        auto d = delegate.lock();
        if (r && d)
            call(*r, *d);
    });
}

} // namespace

AudioRecorder::~AudioRecorder()
{
    // The engine is reached only when a current environment exists; the file is closed either way,
    // and no delegate is called.
    if (auto* env = AppEnvironment::currentOrNull())
        env->singleton<AudioEngine>().removeListener(m_tap.get());
    m_tap->close();
}

bool AudioRecorder::prepareToRecord()
{
    // The whole open runs under the Tap's mutex, so captured() never sees a half-set file and
    // converter; a file that is already open returns true at once and keeps its counters.
    std::lock_guard lock(m_tap->mutex);
    if (m_tap->file)
        return true;
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(m_rate));
    info.channels = m_channels;
    info.format = m_format;
    m_tap->file = sf_open(m_path.c_str(), SFM_WRITE, &info);
    if (!m_tap->file)
        return false;
    m_tap->writeFailed = false;
    // Set here, where the recorder is owned: the audio thread reports a failed write through it.
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    std::weak_ptr<AudioRecorderDelegate> delegate = m_delegate;
    std::string path = m_path.string();
    m_tap->onWriteError = [weak, delegate, path] {
        tellDelegate(weak, [path](AudioRecorder& r, AudioRecorderDelegate& d) {
            d.audioRecorderEncodeErrorDidOccur(r, Error{kFormatError, "cannot write the recording " + path});
        }, delegate);
    };
    int error = 0;
    m_tap->converter = src_new(SRC_SINC_FASTEST, 1, &error);
    m_tap->framesWritten = 0;
    return m_tap->converter != nullptr;
}

bool AudioRecorder::record()
{
    if (device::Handset::current().audio().failingStatus("AVAudioRecorder.record"))
        return false;
    if (!prepareToRecord())
        return false;
    {
        std::lock_guard lock(m_tap->mutex);
        // A second record() while recording does nothing; after pause() it falls through and sets
        // recording again.
        if (m_tap->recording)
            return true;
        m_tap->recording = true;
    }
    auto& engine = AudioEngine::shared();
    // pause() leaves the Tap registered, so it is removed before being added, which keeps a single
    // registration.
    engine.removeListener(m_tap.get());
    engine.addListener(m_tap);
    return true;
}

void AudioRecorder::pause()
{
    std::lock_guard lock(m_tap->mutex);
    m_tap->recording = false;
}

void AudioRecorder::stop()
{
    // Detaching first stops new blocks from arriving before close() takes the lock and frees the
    // file and converter.
    AudioEngine::shared().removeListener(m_tap.get());
    const auto [wasOpen, clean] = m_tap->close();
    if (wasOpen)
        tellDelegate(weak_from_this(), [clean](AudioRecorder& r, AudioRecorderDelegate& d) {
            d.audioRecorderDidFinishRecording(r, clean);
        }, m_delegate);
}

bool AudioRecorder::isRecording() const
{
    std::lock_guard lock(m_tap->mutex);
    return m_tap->recording;
}

double AudioRecorder::currentTime() const
{
    std::lock_guard lock(m_tap->mutex);
    // 88200 frames in a 44100 Hz file read as 2.0 seconds.
    return static_cast<double>(m_tap->framesWritten) / m_rate;
}

bool AudioRecorder::deleteRecording()
{
    // stop() closes the file first and tells the delegate if a file was open; remove() then
    // returns false, with the error swallowed, when the file is missing or cannot be removed.
    stop();
    std::error_code ec;
    return std::filesystem::remove(m_path, ec);
}

} // namespace host::media
