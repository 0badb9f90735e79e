/*
 * Passes microphone audio to a delegate. A Tap is registered with the AudioEngine while fetching;
 * the engine asks it which data source to record and hands it mono float samples, which it
 * forwards while the delegate still exists. The tap's mutex guards the source and the delegate, so
 * setDevice can change the source while the engine reads it.
 */
#include "host/media/AudioCapture.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/media/AudioEngine.h"
#include "host/media/AudioSession.h"

#include <mutex>

namespace host::media {

struct AudioCapture::Tap final : AudioEngine::Listener {
    mutable std::mutex mutex;
    std::weak_ptr<AudioCaptureDelegate> delegate;
    std::string source;

    std::string dataSource() const override
    {
        std::lock_guard lock(mutex);
        return source;
    }
    void captured(const float* samples, std::size_t frames, double) override
    {
        // The delegate is locked under the mutex but called outside it, so a slow delegate never
        // holds up setDevice or dataSource.
        std::shared_ptr<AudioCaptureDelegate> d;
        {
            std::lock_guard lock(mutex);
            d = delegate.lock();
        }
        if (!d)
            return;
        // Samples arrive as one channel, passed on as a single buffer.
        const float* buffers[1] = {samples};
        d->hasAudioReceived(buffers, frames, 1);
    }
};

// Starts on the first listed device, which is the bottom microphone whenever one exists.
AudioCapture::AudioCapture(std::weak_ptr<AudioCaptureDelegate> delegate) : m_tap(std::make_shared<Tap>())
{
    m_tap->delegate = std::move(delegate);
    auto devices = inputDevices();
    if (!devices.empty())
        setDevice(devices.front());
}

AudioCapture::~AudioCapture()
{
    // The listener is removed only when an environment still exists.
    if (m_fetching)
        if (auto* env = AppEnvironment::currentOrNull())
            env->singleton<AudioEngine>().removeListener(m_tap.get());
}

// Returns an empty list when no input is available. Otherwise the bottom microphones come first,
// then the rest in the path's own order.
std::vector<AudioInputDevice> AudioCapture::inputDevices()
{
    const auto path = device::Handset::current().audio().acousticPath();
    std::vector<AudioInputDevice> out;
    if (!path.inputAvailable)
        return out;
    // The bottom microphone is the default input, as on the phone.
    for (const auto& [name, mic] : path.microphones)
        if (mic.dataSource == "Bottom")
            out.push_back({name, mic.dataSource});
    for (const auto& [name, mic] : path.microphones)
        if (mic.dataSource != "Bottom")
            out.push_back({name, mic.dataSource});
    return out;
}

const AudioInputDevice& AudioCapture::device() const { return m_device; }

void AudioCapture::setDevice(const AudioInputDevice& device)
{
    m_device = device;
    std::lock_guard lock(m_tap->mutex);
    m_tap->source = device.dataSource;
}

double AudioCapture::streamSampleRate() const { return AudioSession::sharedInstance().sampleRate(); }

// Repeated starts and stops are ignored through m_fetching. The engine receives the shared tap, so
// the tap can outlive this object while registered.
void AudioCapture::startFetchingAudio()
{
    if (m_fetching)
        return;
    m_fetching = true;
    AudioEngine::shared().addListener(m_tap);
}

void AudioCapture::stopFetchingAudio()
{
    if (!m_fetching)
        return;
    m_fetching = false;
    AudioEngine::shared().removeListener(m_tap.get());
}

bool AudioCapture::isFetching() const { return m_fetching; }

} // namespace host::media
