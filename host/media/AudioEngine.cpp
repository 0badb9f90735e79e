/*
 * Runs the simulated audio hardware: clients register from any thread, a main-loop timer fires
 * once per cycle length, and a dedicated audio thread runs one rendering job at a time.
 * runScheduledCycle snapshots the handset and session into a CycleContext on the main thread,
 * hands renderCycle to the audio thread, blocks until it finishes, then rearms the timer.
 * renderCycle mixes the sources into a ring history per output, builds each needed microphone's
 * signal from delayed history, voice and noise, feeds the duplex unit and the listeners, and
 * advances the sample clock. m_clientMutex guards the client lists, m_jobMutex the job handoff,
 * and m_cycleMutex a running cycle.
 */
#include "host/media/AudioEngine.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/media/AudioSession.h"

#include <algorithm>
#include <cmath>

namespace host::media {

namespace {

// Each output's history: enough for the longest delays the profile allows at the highest rate.
constexpr std::size_t kHistory = 1u << 19;

// Removes every entry holding client, so a client added twice is gone after one call.
template <class List, class T>
void eraseClient(List& list, const T* client)
{
    list.erase(std::remove_if(list.begin(), list.end(), [client](const auto& p) { return p.get() == client; }),
               list.end());
}

} // namespace

AudioEngine& AudioEngine::shared() { return AppEnvironment::current().singleton<AudioEngine>(); }

std::shared_ptr<AudioEngine> AudioEngine::sharedPtr() { return AppEnvironment::current().singletonPtr<AudioEngine>(); }

AudioEngine::AudioEngine() : m_mainLoop(AppEnvironment::current().mainLoop())
{
    // The session observes the headphones from the main thread; make sure it exists before cycles run.
    AudioSession::sharedInstance();
    m_thread = std::thread([this] { audioThreadMain(); });
    // Blocks until the audio thread has published its id, so isAudioThread answers correctly from
    // the first call.
    std::unique_lock lock(m_jobMutex);
    m_jobCv.wait(lock, [this] { return m_threadId != std::thread::id(); });
}

AudioEngine::~AudioEngine()
{
    // Cancels the pending cycle timer so no new cycle starts, then sets m_quit; a
    // runScheduledCycle still waiting also wakes on m_quit.
    if (m_timer)
        m_mainLoop.cancel(m_timer);
    {
        std::lock_guard lock(m_jobMutex);
        m_quit = true;
    }
    m_jobCv.notify_all();
    m_thread.join();
}

void AudioEngine::audioThreadMain()
{
    // The thread holds m_jobMutex except while a job runs, so the handoff isn't blocked during a
    // cycle.
    std::unique_lock lock(m_jobMutex);
    m_threadId = std::this_thread::get_id();
    m_jobCv.notify_all();
    for (;;) {
        m_jobCv.wait(lock, [this] { return m_quit || m_job; });
        if (m_quit)
            return;
        // The job is moved out and cleared before unlocking, so it cannot be taken twice.
        auto job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        job();
        lock.lock();
        // m_jobDone is set only after the job has returned, which is what runScheduledCycle waits
        // for.
        m_jobDone = true;
        m_jobCv.notify_all();
    }
}

bool AudioEngine::isAudioThread() const { return std::this_thread::get_id() == m_threadId; }

void AudioEngine::waitForCycleInFlight()
{
    // A cycle on this thread already holds m_cycleMutex, so locking it again here is skipped;
    // elsewhere the lock below blocks until renderCycle releases it.
    if (isAudioThread())
        return;
    std::lock_guard lock(m_cycleMutex);
}

void AudioEngine::addSource(std::shared_ptr<Source> source)
{
    {
        std::lock_guard lock(m_clientMutex);
        m_sources.push_back(std::move(source));
    }
    // Each add arms the cycle timer, because cycles stop whenever the engine has no clients.
    schedule();
}

void AudioEngine::addListener(std::shared_ptr<Listener> listener)
{
    {
        std::lock_guard lock(m_clientMutex);
        m_listeners.push_back(std::move(listener));
    }
    schedule();
}

void AudioEngine::setDuplex(std::shared_ptr<Duplex> duplex)
{
    {
        std::lock_guard lock(m_clientMutex);
        m_duplex = std::move(duplex);
    }
    schedule();
}

void AudioEngine::removeSource(const Source* source)
{
    {
        std::lock_guard lock(m_clientMutex);
        eraseClient(m_sources, source);
    }
    // A cycle in flight works on its own copies of the lists, so the removed client may still be
    // called until this returns.
    waitForCycleInFlight();
}

void AudioEngine::removeListener(const Listener* listener)
{
    {
        std::lock_guard lock(m_clientMutex);
        eraseClient(m_listeners, listener);
    }
    waitForCycleInFlight();
}

void AudioEngine::removeDuplex(const Duplex* duplex)
{
    {
        std::lock_guard lock(m_clientMutex);
        // The duplex is cleared only if it is still the one given, so a newer setDuplex is left in
        // place.
        if (m_duplex.get() == duplex)
            m_duplex.reset();
    }
    waitForCycleInFlight();
}

bool AudioEngine::hasClients() const
{
    std::lock_guard lock(m_clientMutex);
    return !m_sources.empty() || !m_listeners.empty() || m_duplex;
}

void AudioEngine::schedule()
{
    // Clients may be added from any thread; the cycle timer lives on the main loop.
    std::weak_ptr<AudioEngine> weak = weak_from_this();
    // The timer task holds only a weak pointer, so a pending task doesn't keep the engine alive.
    // If the engine isn't owned by a shared_ptr, weak_from_this is empty and arm does nothing.
    auto arm = [weak] {
        auto self = weak.lock();
        // m_scheduled keeps one timer at a time; with no clients nothing is armed, which is how
        // cycles stop.
        if (!self || self->m_scheduled || !self->hasClients())
            return;
        self->m_scheduled = true;
        const auto context = currentContext();
        // One cycle's length: 1024 frames at 44100 Hz is about 23.2 ms.
        const Seconds cycle(static_cast<double>(context.frames) / context.rate);
        self->m_timer = self->m_mainLoop.postAfter(cycle, [weak] {
            if (auto engine = weak.lock())
                engine->runScheduledCycle();
        });
    };
    if (m_mainLoop.isCurrent())
        arm();
    else
        m_mainLoop.post(arm);
}

void AudioEngine::runScheduledCycle()
{
    // The timer has fired, so the flags are cleared first; schedule below can then arm the next
    // one.
    m_scheduled = false;
    m_timer = 0;
    if (!hasClients())
        return;
    const CycleContext context = currentContext();
    {
        std::unique_lock lock(m_jobMutex);
        m_jobDone = false;
        // context is captured by reference; this is valid because this thread waits on m_jobDone
        // before context goes out of scope.
        m_job = [this, &context] { renderCycle(context); };
        m_jobCv.notify_all();
        // Blocking the main loop here makes sure everything the cycle posts is queued before the
        // clock moves on.
        m_jobCv.wait(lock, [this] { return m_jobDone || m_quit; });
    }
    schedule();
}

AudioEngine::CycleContext AudioEngine::currentContext()
{
    auto& phone = device::Handset::current();
    auto& session = AudioSession::sharedInstance();
    const auto path = phone.audio().acousticPath();
    CycleContext c;
    c.rate = session.sampleRate();
    c.frames = static_cast<std::size_t>(session.framesPerCycle());
    c.systemVolume = static_cast<float>(std::clamp(phone.outputVolume(), 0.0, 1.0));
    c.noiseSeed = path.noiseSeed;
    c.inputChannels = std::clamp(path.inputChannels, 1, 2);
    const std::string route = session.currentOutputPort();
    // Clamps to 0–1 s, then rounds: 0.25 s at 48000 Hz gives 12000 frames.
    const auto framesOf = [&c](double seconds) {
        return static_cast<std::size_t>(std::lround(std::clamp(seconds, 0.0, 1.0) * c.rate));
    };
    for (const auto& [name, t] : path.speakers) {
        if (name == route)
            c.routeOutput = c.outputs.size();
        c.outputs.push_back({t.gain, framesOf(t.delay), static_cast<float>(t.noise), t.broken, name});
    }
    // A route the profile has no speaker for gets an output with unit gain and no delay, noise or
    // breakage. So routeOutput always indexes outputs, and outputs is never empty.
    if (path.speakers.find(route) == path.speakers.end()) {
        c.routeOutput = c.outputs.size();
        c.outputs.push_back({1.0, 0, 0, false, route});
    }
    const int permission = phone.permissionStatus(device::PermissionKind::Microphone);
    // When input isn't permitted, every microphone is kept but marked silent, so the indices stay
    // valid.
    const bool permitted = path.inputAvailable && permission != 1 && permission != 2; // restricted, denied
    bool haveInput = false, haveSecond = false;
    for (const auto& [name, t] : path.microphones) {
        const std::size_t index = c.microphones.size();
        // The first "Bottom" microphone is the session's input, and the first other "Front" one is
        // the second channel. With no "Bottom", inputMicrophone stays 0; with no "Front", the
        // second channel repeats the input.
        if (!haveInput && t.dataSource == "Bottom") {
            c.inputMicrophone = index;
            haveInput = true;
        } else if (!haveSecond && t.dataSource == "Front") {
            c.secondMicrophone = index;
            haveSecond = true;
        }
        c.microphones.push_back({t.gain, framesOf(t.delay), static_cast<float>(t.noise), t.broken || !permitted,
                                 t.dataSource});
    }
    if (!haveSecond)
        c.secondMicrophone = c.inputMicrophone;
    // Any output/microphone pair the profile doesn't list couples at 0.
    c.coupling.assign(c.outputs.size(), std::vector<double>(c.microphones.size(), 0.0));
    for (std::size_t o = 0; o < c.outputs.size(); ++o) {
        auto row = path.coupling.find(c.outputs[o].name);
        if (row == path.coupling.end())
            continue;
        std::size_t m = 0;
        // Walks path.microphones in the same order as the loop that filled c.microphones, so m is
        // the matching column.
        for (const auto& [micName, t] : path.microphones) {
            auto factor = row->second.find(micName);
            if (factor != row->second.end())
                c.coupling[o][m] = factor->second;
            ++m;
        }
    }
    c.audio = phone.audio().shared_from_this();
    return c;
}

void AudioEngine::renderCycle(const CycleContext& c)
{
    // Held for the whole cycle, so waitForCycleInFlight can wait on it.
    std::lock_guard cycleLock(m_cycleMutex);
    const std::size_t frames = c.frames;
    std::vector<std::shared_ptr<Source>> sources;
    std::vector<std::shared_ptr<Listener>> listeners;
    std::shared_ptr<Duplex> duplex;
    {
        std::lock_guard lock(m_clientMutex);
        sources = m_sources;
        listeners = m_listeners;
        duplex = m_duplex;
    }
    // Reseeds only when the seed changes, so noise runs on across cycles instead of repeating. A
    // zero seed is replaced, since a zero xorshift state stays zero.
    if (!m_seeded || m_seed != c.noiseSeed) {
        m_rng = c.noiseSeed ? c.noiseSeed : 0x9e3779b9u;
        m_seed = c.noiseSeed;
        m_seeded = true;
    }
    // A change of rate or output count discards all history, including sound still waiting in
    // delays.
    if (m_historyRate != c.rate || m_history.size() != c.outputs.size()) {
        m_history.assign(c.outputs.size(), std::vector<float>(kHistory, 0.0f));
        m_historyRate = c.rate;
    }
    // A small fast generator: the same seed gives the same noise on every run.
    auto uniform = [this] {
        m_rng ^= m_rng << 13;
        m_rng ^= m_rng >> 17;
        m_rng ^= m_rng << 5;
        // The state is read as a signed 32-bit value and scaled by 2^-31, giving values in [-1,
        // 1).
        return static_cast<float>(static_cast<std::int32_t>(m_rng)) * (1.0f / 2147483648.0f);
    };

    // What the players play, at the system volume.
    m_mix.assign(frames, 0.0f);
    // Sources add into the zeroed m_mix; the system volume is then applied once to the sum.
    for (const auto& source : sources)
        source->mix(m_mix.data(), frames, c.rate);
    for (auto& s : m_mix)
        s *= c.systemVolume;

    // Out of the route's output.
    const std::size_t mask = kHistory - 1;
    for (std::size_t o = 0; o < c.outputs.size(); ++o) {
        auto& h = m_history[o];
        const auto& out = c.outputs[o];
        // Only the route's output sounds, and only when it isn't silent; every other output
        // records silence.
        const bool playing = o == c.routeOutput && !out.silent;
        const auto gain = static_cast<float>(out.gain);
        for (std::size_t i = 0; i < frames;) {
            const std::size_t at = (m_sampleTime + i) & mask;
            // Splits the writes at the ring's end. With sample time 524000 and 1024 frames, the
            // first run is 288 frames at slot 524000 and the rest is 736 frames from slot 0.
            const std::size_t run = std::min(frames - i, kHistory - at);
            float* dst = h.data() + at;
            if (!playing) {
                // The zeros overwrite samples from kHistory frames ago, so a non-playing output
                // never replays stale sound.
                std::fill(dst, dst + run, 0.0f);
            } else {
                for (std::size_t k = 0; k < run; ++k)
                    dst[k] = m_mix[i + k] * gain;
                if (out.noise > 0)
                    for (std::size_t k = 0; k < run; ++k)
                        dst[k] += out.noise * uniform();
            }
            i += run;
        }
    }

    // Into the microphones someone listens to.
    std::vector<bool> needed(c.microphones.size(), false);
    if (duplex && !c.microphones.empty()) {
        needed[c.inputMicrophone] = true;
        if (c.inputChannels > 1)
            needed[c.secondMicrophone] = true;
    }
    // The listener gets the last microphone whose name equals its data source; an empty or
    // unmatched source gets the session's input. The bounds check covers an empty microphone list.
    for (const auto& listener : listeners) {
        const std::string source = listener->dataSource();
        std::size_t m = c.inputMicrophone;
        for (std::size_t k = 0; k < c.microphones.size(); ++k)
            if (!source.empty() && c.microphones[k].name == source)
                m = k;
        if (m < needed.size())
            needed[m] = true;
    }
    m_voice.assign(frames, 0.0f);
    if (c.audio)
        c.audio->takeVoice(m_voice.data(), frames, c.rate);
    m_micSignals.resize(c.microphones.size());
    for (std::size_t m = 0; m < c.microphones.size(); ++m) {
        auto& sig = m_micSignals[m];
        sig.assign(frames, 0.0f);
        const auto& mic = c.microphones[m];
        // Silent or unneeded microphones stay all zeros, which also skips their work.
        if (mic.silent || !needed[m])
            continue;
        for (std::size_t o = 0; o < c.outputs.size(); ++o) {
            const auto factor = static_cast<float>(c.coupling[o][m] * mic.gain);
            if (factor == 0)
                continue;
            // The clamp keeps every read slot outside the slots written this cycle, and also
            // earlier than kHistory frames back.
            const std::size_t delay = std::min(c.outputs[o].delay + mic.delay, kHistory - frames - 1);
            const auto& h = m_history[o];
            // In contiguous runs of the ring.
            std::size_t i = m_sampleTime < delay ? std::min<std::size_t>(frames, delay - m_sampleTime) : 0;
            // Frames before the clock has run delay frames stay zero. For example, delay 2000 at
            // sample time 1024 starts i at 976, which reads slot 0.
            while (i < frames) {
                const std::size_t at = (m_sampleTime + i - delay) & mask;
                const std::size_t run = std::min(frames - i, kHistory - at);
                const float* src = h.data() + at;
                float* dst = sig.data() + i;
                for (std::size_t k = 0; k < run; ++k)
                    dst[k] += factor * src[k];
                i += run;
            }
        }
        // The voice reaches each microphone at that microphone's gain, with no delay or coupling.
        const auto voiceGain = static_cast<float>(mic.gain);
        for (std::size_t i = 0; i < frames; ++i)
            sig[i] += voiceGain * m_voice[i];
        if (mic.noise > 0)
            for (std::size_t i = 0; i < frames; ++i)
                sig[i] += mic.noise * uniform();
    }

    // The duplex unit hears the session's input and plays through the route's output.
    double energy = 0;
    // The route output's energy this cycle, used for the level when no play-through is added.
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = m_history[c.routeOutput][(m_sampleTime + i) & mask];
        energy += s * s;
    }
    // The microphone signals are already built, so the play-through added below reaches the
    // microphones only in later cycles, through the history.
    if (duplex && !c.microphones.empty()) {
        const float* input[2] = {m_micSignals[c.inputMicrophone].data(), m_micSignals[c.secondMicrophone].data()};
        m_playThrough.assign(frames, 0.0f);
        duplex->cycle(input, c.inputChannels, m_playThrough.data(), frames, c.rate);
        // On a silent route output the play-through is dropped, and the energy stays that of the
        // zeros written earlier.
        if (!c.outputs[c.routeOutput].silent) {
            energy = 0;
            auto& h = m_history[c.routeOutput];
            for (std::size_t i = 0; i < frames; ++i) {
                float& s = h[(m_sampleTime + i) & mask];
                s += static_cast<float>(m_playThrough[i] * c.systemVolume * c.outputs[c.routeOutput].gain);
                energy += static_cast<double>(s) * s;
            }
        }
    }
    // The level is the RMS: an energy of 256 over 1024 frames gives sqrt(0.25) = 0.5.
    if (c.audio)
        c.audio->notePlayedLevel(c.outputs[c.routeOutput].name,
                                 frames ? std::sqrt(energy / static_cast<double>(frames)) : 0);

    // The listeners hear the microphone they chose.
    for (const auto& listener : listeners) {
        // With no microphones, each listener still gets a buffer of silence each cycle.
        if (c.microphones.empty()) {
            std::vector<float> silence(frames, 0.0f);
            listener->captured(silence.data(), frames, c.rate);
            continue;
        }
        const std::string source = listener->dataSource();
        std::size_t m = c.inputMicrophone;
        for (std::size_t k = 0; k < c.microphones.size(); ++k)
            if (!source.empty() && c.microphones[k].name == source)
                m = k;
        listener->captured(m_micSignals[m].data(), frames, c.rate);
    }

    // The clock advances only after every read of this cycle's ring slots.
    m_sampleTime += frames;
    m_cycles.fetch_add(1);
}

} // namespace host::media
