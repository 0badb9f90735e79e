#pragma once
// The full-duplex audio path of the microphone, speaker and receiver test: the shared session set up
// for measuring, a graph around the remote input-output unit, the microphone captured as float,
// each channel's DC removed, every converted block handed to inBlock, and the filtered input played
// back out of the current output (play-through). Main thread, except PerformThru and inBlock, which
// run on the audio thread.
#include "app/autotests/audio/ATDCRejectionFilter.h"
#include "host/foundation/Object.h"
#include "host/media/AudioUnit.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// An error of the audio path: the domain names the status (see ATErrorForStatus), code 0.
struct ATAudioError {
    std::string domain;
    long long code = 0;
    bool operator==(const ATAudioError&) const = default;
};
// No error for status 0; otherwise the status's four characters in single quotes when all are
// printable, else its decimal text.
std::optional<ATAudioError> ATErrorForStatus(host::media::OSStatus status);

class ATSoundSessionIO : public host::Object {
public:
    using InBlock = std::function<host::media::OSStatus(const float* left, const float* right, std::uint32_t frames)>;

    ATSoundSessionIO();
    ~ATSoundSessionIO() override;

    bool prepareSoundProcessingGraph(std::optional<ATAudioError>* error);
    bool initAudioSession(std::optional<ATAudioError>* error);
    bool initAudioUnits(std::optional<ATAudioError>* error);
    bool startSoundProcessing(std::optional<ATAudioError>* error);
    bool stopSoundProcessing(std::optional<ATAudioError>* error);
    bool disposeSoundProcessingGraph(std::optional<ATAudioError>* error);

    // Read by the audio thread on every cycle while the test sets it: swapped atomically.
    void setInBlock(InBlock block);

    bool isProcessingSound() const { return m_isProcessingSound; }
    double graphSampleRate() const { return m_graphSampleRate; }
    const host::media::AudioStreamBasicDescription& inputStreamFormat() const { return m_inputStreamFormat; }
    const host::media::AudioStreamBasicDescription& processStreamFormat() const { return m_processStreamFormat; }
    host::media::AudioUnit ioUnit() const { return m_ioUnit; }
    host::media::AUGraph processingGraph() const { return m_processingGraph; }
    const std::shared_ptr<ATDCRejectionFilter>& leftChanelFilter() const { return m_leftChanelFilter; }
    const std::shared_ptr<ATDCRejectionFilter>& rightChanelFilter() const { return m_rightChanelFilter; }

    // The render callback of the output bus; inRefCon is the ATSoundSessionIO.
    static host::media::OSStatus PerformThru(void* inRefCon, host::media::AudioUnitRenderActionFlags* ioActionFlags,
                                             const host::media::AudioTimeStamp* inTimeStamp, std::uint32_t inBusNumber,
                                             std::uint32_t inNumberFrames, host::media::AudioBufferList* ioData);

private:
    void freeProcessBuffers();
    void releaseConverterAndBuffers();

    host::media::AudioStreamBasicDescription m_inputStreamFormat;
    host::media::AudioStreamBasicDescription m_processStreamFormat;
    bool m_isProcessingSound = false;
    host::media::AudioUnit m_ioUnit = nullptr;
    host::media::AUGraph m_processingGraph = nullptr;
    host::media::AudioBufferList* m_processABL = nullptr;
    host::media::AudioConverterRef m_audioConverter = nullptr;
    std::shared_ptr<ATDCRejectionFilter> m_leftChanelFilter;
    std::shared_ptr<ATDCRejectionFilter> m_rightChanelFilter;
    double m_graphSampleRate = 0;
    std::atomic<std::shared_ptr<InBlock>> m_inBlock;
    // The graph rendered into the converter and buffers when a stop failed: they are kept (and freed
    // once the graph is known stopped) instead of freed under a running graph.
    bool m_graphMayRun = false;
};
