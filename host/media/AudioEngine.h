#pragma once
// The simulated phone's audio hardware: an audio thread that renders cycles at the hardware rate
// and carries real float samples through the acoustic path of the handset's profile.
//
// Each cycle: what the players play (times the system volume) goes out of the route's output (with
// that output's gain and noise; a broken output plays nothing), every microphone hears each output
// through the profile's coupling (with the output's and the microphone's delays, the microphone's gain
// and noise, and the operator's voice in the room; a broken or unpermitted microphone hears silence),
// the duplex unit gets the session's microphone and gives back its play-through, which goes out of the
// route's output too, and the listeners (capture, recorders) get the microphone they chose.
//
// Time: cycles are driven by the main run loop's clock. A cycle falls due when the clock reaches its
// end; the main loop then hands it to the audio thread and waits until it has run, so everything the
// cycle posts to the main queue is queued before the clock moves on: with a ManualClock, advancing 6 s
// gives the results of 6 s of sound, the same every time for a fixed noise seed. Cycles run only while
// something plays or listens.
#include "host/foundation/RunLoop.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace host::device {
class HandsetAudio;
}

namespace host::media {

class AudioEngine : public std::enable_shared_from_this<AudioEngine> {
public:
    // Plays: adds its next frames (at rate, times its own volume) into out. Audio thread.
    class Source {
    public:
        virtual ~Source() = default;
        virtual void mix(float* out, std::size_t frames, double rate) = 0;
    };
    // Listens to one microphone (its data source; empty: the session's input). Audio thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual std::string dataSource() const { return {}; }
        virtual void captured(const float* samples, std::size_t frames, double rate) = 0;
    };
    // The duplex unit: takes the session's input (one or two channels) and writes its output (the
    // play-through, mono) into out. Audio thread.
    class Duplex {
    public:
        virtual ~Duplex() = default;
        virtual void cycle(const float* const* input, int channels, float* out, std::size_t frames,
                           double rate) = 0;
    };

    static AudioEngine& shared();
    static std::shared_ptr<AudioEngine> sharedPtr();
    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    void addSource(std::shared_ptr<Source> source);
    void addListener(std::shared_ptr<Listener> listener);
    void setDuplex(std::shared_ptr<Duplex> duplex);
    // Removal returns after the cycle in flight, so the caller may free what the client uses.
    void removeSource(const Source* source);
    void removeListener(const Listener* listener);
    void removeDuplex(const Duplex* duplex);

    bool isAudioThread() const;
    // Returns when no cycle is running (at once on the audio thread).
    void waitForCycleInFlight();
    std::uint64_t cycleCount() const { return m_cycles.load(); }

    // What a cycle needs to know of the handset and the session; taken on the main thread.
    struct Transducer {
        double gain = 1;
        std::size_t delay = 0; // frames
        float noise = 0;
        bool silent = false;
        std::string name;
    };
    struct CycleContext {
        double rate = 44100;
        std::size_t frames = 1024;
        float systemVolume = 1;
        std::size_t routeOutput = 0;          // index into outputs
        std::vector<Transducer> outputs;
        std::vector<Transducer> microphones;  // with their data sources in name
        std::vector<std::vector<double>> coupling; // [output][microphone]
        int inputChannels = 1;
        std::size_t inputMicrophone = 0;      // the session's input
        std::size_t secondMicrophone = 0;     // a second input channel's
        std::uint32_t noiseSeed = 1;
        std::shared_ptr<device::HandsetAudio> audio; // the voice's source and the levels' record
    };
    static CycleContext currentContext();
    // Runs one cycle on the calling thread (benchmarks; the scheduled cycles run on the audio thread).
    void renderCycle(const CycleContext& context);

private:
    void schedule();
    void runScheduledCycle();
    void audioThreadMain();
    bool hasClients() const;

    // Clients (any thread).
    mutable std::mutex m_clientMutex;
    std::vector<std::shared_ptr<Source>> m_sources;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::shared_ptr<Duplex> m_duplex;

    // Scheduling (main thread).
    RunLoop& m_mainLoop;
    bool m_scheduled = false;
    RunLoop::TaskId m_timer = 0;

    // The audio thread and its one job at a time.
    std::thread m_thread;
    std::thread::id m_threadId;
    std::mutex m_jobMutex;
    std::condition_variable m_jobCv;
    std::function<void()> m_job;
    bool m_jobDone = false;
    bool m_quit = false;
    std::mutex m_cycleMutex; // held while a cycle runs
    std::atomic<std::uint64_t> m_cycles{0};

    // Render state (the cycle's thread only).
    std::uint64_t m_sampleTime = 0;
    double m_historyRate = 0;
    std::uint32_t m_seed = 0;
    bool m_seeded = false;
    std::uint32_t m_rng = 1;
    std::vector<std::vector<float>> m_history; // per output, a ring of kHistory samples
    std::vector<float> m_mix, m_voice, m_playThrough;
    std::vector<std::vector<float>> m_micSignals;
};

} // namespace host::media
