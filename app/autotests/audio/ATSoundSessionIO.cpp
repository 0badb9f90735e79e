/*
 * Sets up the shared audio session for measuring and builds a graph around the remote input-output
 * unit. Its render callback pulls the microphone, removes DC from each channel, converts the block
 * into the process buffers and hands it to the installed block. prepareSoundProcessingGraph runs
 * first (session, then units), then startSoundProcessing, stopSoundProcessing and
 * disposeSoundProcessingGraph; the destructor runs the disposal. m_isProcessingSound and
 * m_graphMayRun track whether the graph may still be rendering, because PerformThru reads the
 * converter and buffers on the audio thread. Start, stop and dispose keep the converter and
 * buffers while a failed stop leaves that possible.
 */
#include "app/autotests/audio/ATSoundSessionIO.h"

#include "host/foundation/Log.h"
#include "host/media/AudioSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace host::media;

namespace {

// Only a request: initAudioSession replaces m_graphSampleRate with the rate the session grants.
constexpr double kPreferredSampleRate = 44100.0;
// In seconds: 0.1 s is 4410 frames at 44100 Hz. The session may choose another size, so start
// sizes its buffers from the unit's maximum frames per slice instead.
constexpr double kPreferredBufferDuration = 0.1;

// A session error's status becomes the audio path's error.
std::optional<ATAudioError> sessionError(const host::Error& e)
{
    // ATErrorForStatus gives nullopt for status 0, so a session error whose code is zero still
    // fails with domain "-1" rather than looking like success.
    return ATErrorForStatus(static_cast<OSStatus>(e.code)).value_or(ATAudioError{"-1", 0});
}

// Callers may pass a null out-pointer, as the destructor does; the value is then dropped.
void setError(std::optional<ATAudioError>* out, std::optional<ATAudioError> value)
{
    if (out)
        *out = std::move(value);
}

} // namespace

// Every non-zero status becomes an error with code 0, so two errors differ only by their domain
// text.
std::optional<ATAudioError> ATErrorForStatus(OSStatus status)
{
    if (status == kNoErr)
        return std::nullopt;
    return ATAudioError{statusDomain(status), 0};
}

ATSoundSessionIO::ATSoundSessionIO() { m_isProcessingSound = false; }

// The filters are reset only after the tear-down, because PerformThru dereferences them on every
// render without checking for null.
ATSoundSessionIO::~ATSoundSessionIO()
{
    // Release runs the tear-down without reporting.
    disposeSoundProcessingGraph(nullptr);
    m_leftChanelFilter.reset();
    m_rightChanelFilter.reset();
}

// An empty function stores null, which PerformThru treats as no block. The shared_ptr lets the
// audio thread keep the block it loaded alive for the whole call, even if the main thread swaps it
// meanwhile.
void ATSoundSessionIO::setInBlock(InBlock block)
{
    m_inBlock.store(block ? std::make_shared<InBlock>(std::move(block)) : nullptr);
}

// The session must come first: initAudioUnits builds its stream format from the rate that
// initAudioSession reads back. A session failure leaves the units untouched.
bool ATSoundSessionIO::prepareSoundProcessingGraph(std::optional<ATAudioError>* error)
{
    bool ok = initAudioSession(error);
    if (ok)
        ok = initAudioUnits(error);
    return ok;
}

// The steps stop at the first failure, with that step's error. The filters are created before any
// step can fail, so PerformThru finds them even after a failed set-up.
bool ATSoundSessionIO::initAudioSession(std::optional<ATAudioError>* error)
{
    auto& session = AudioSession::sharedInstance();
    m_graphSampleRate = kPreferredSampleRate;
    m_leftChanelFilter = std::make_shared<ATDCRejectionFilter>();
    m_rightChanelFilter = std::make_shared<ATDCRejectionFilter>();
    if (auto r = session.setPreferredSampleRate(m_graphSampleRate); !r.ok()) {
        setError(error, sessionError(r.error()));
        return false;
    }
    if (auto r = session.setCategory(kAudioSessionCategoryPlayAndRecord); !r.ok()) {
        setError(error, sessionError(r.error()));
        return false;
    }
    // The mode's error is carried into the next step, so a mode failure fails the set-up too.
    std::optional<host::Error> carried;
    if (auto r = session.setMode(kAudioSessionModeMeasurement); !r.ok())
        carried = r.error();
    if (auto r = session.setPreferredIOBufferDuration(kPreferredBufferDuration); !r.ok() || carried) {
        // When both steps fail, the buffer-duration error is the one reported; the carried mode
        // error is used only when the duration step itself succeeded.
        setError(error, sessionError(r.ok() ? *carried : r.error()));
        return false;
    }
    if (auto r = session.setActive(true); !r.ok()) {
        setError(error, sessionError(r.error()));
        return false;
    }
    // The granted rate may differ from 44100; the graph's stream format uses whatever is stored
    // here.
    m_graphSampleRate = session.sampleRate();
    return true;
}

bool ATSoundSessionIO::initAudioUnits(std::optional<ATAudioError>* error)
{
    // A second preparation replaces the graph: the one it replaces is torn down, never leaked
    // rendering into this object.
    if (m_processingGraph) {
        if (m_isProcessingSound) {
            AUGraphStop(m_processingGraph);
            m_isProcessingSound = false;
        }
        DisposeAUGraph(m_processingGraph);
        m_processingGraph = nullptr;
        m_ioUnit = nullptr;
        m_graphMayRun = false;
        releaseConverterAndBuffers();
    }
    // The format is non-interleaved float, so the byte counts are per channel: one 32-bit float
    // per frame, and the two channels travel in separate buffers.
    AudioStreamBasicDescription format;
    format.mSampleRate = m_graphSampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = 4;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 4;
    format.mChannelsPerFrame = 2;
    format.mBitsPerChannel = 32;
    m_inputStreamFormat = format;
    m_processStreamFormat = format;

    AUGraph graph = nullptr;
    AUNode node = 0;
    AudioUnit unit = nullptr;
    // Bus 1 is the unit's input element and bus 0 its output. Input is enabled on bus 1, the
    // capture format is set on bus 1's output scope, and PerformThru feeds bus 0's input with this
    // object as refcon.
    const AudioComponentDescription description{kAudioUnitType_Output, kAudioUnitSubType_RemoteIO,
                                                kAudioUnitManufacturer_Apple, 0, 0};
    const std::uint32_t one = 1;
    const AURenderCallbackStruct callback{&ATSoundSessionIO::PerformThru, this};
    // Each step runs only while status is still kNoErr, so the first failing call's status is the
    // one logged and reported, and later calls are skipped.
    OSStatus status = NewAUGraph(&graph);
    if (status == kNoErr)
        status = AUGraphAddNode(graph, &description, &node);
    if (status == kNoErr)
        status = AUGraphOpen(graph);
    if (status == kNoErr)
        status = AUGraphNodeInfo(graph, node, nullptr, &unit);
    if (status == kNoErr)
        status = AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &one, sizeof one);
    if (status == kNoErr)
        status = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1,
                                      &m_inputStreamFormat, sizeof m_inputStreamFormat);
    if (status == kNoErr)
        status = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                      &m_inputStreamFormat, sizeof m_inputStreamFormat);
    if (status == kNoErr)
        status = AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                      sizeof callback);
    if (status == kNoErr)
        status = AUGraphInitialize(graph);
    if (status != kNoErr) {
        // The graph's description goes to the log (this process's standard output is the operator's).
        LOG_ERROR("audio graph set-up failed ({}):\n{}", statusDomain(status), AUGraphDescription(graph));
        // The graph is null when NewAUGraph itself failed. A partly built graph is disposed, and
        // both handles are cleared so a later start reports kAudioUnitErrUninitialized.
        if (graph)
            DisposeAUGraph(graph);
        m_ioUnit = nullptr;
        m_processingGraph = nullptr;
        setError(error, ATErrorForStatus(status));
        return false;
    }
    m_ioUnit = unit;
    m_processingGraph = graph;
    // Both handles must be non-null for startSoundProcessing to accept the graph.
    return m_ioUnit && m_processingGraph;
}

// The sample buffers come from calloc and the list from new, as start allocates them. The null
// check makes repeated calls harmless.
void ATSoundSessionIO::freeProcessBuffers()
{
    if (!m_processABL)
        return;
    for (std::uint32_t i = 0; i < m_processABL->mNumberBuffers; ++i)
        std::free(m_processABL->mBuffers[i].mData);
    delete m_processABL;
    m_processABL = nullptr;
}

// Both pointers end up null, so this may run any number of times, including before any start.
void ATSoundSessionIO::releaseConverterAndBuffers()
{
    if (m_audioConverter) {
        AudioConverterDispose(m_audioConverter);
        m_audioConverter = nullptr;
    }
    freeProcessBuffers();
}

bool ATSoundSessionIO::startSoundProcessing(std::optional<ATAudioError>* error)
{
    if (!m_ioUnit || !m_processingGraph) {
        setError(error, ATErrorForStatus(kAudioUnitErrUninitialized));
        return false;
    }
    if (m_isProcessingSound || m_graphMayRun) {
        // The graph runs (a second start, or a stop that failed earlier) and renders into the buffers
        // freed below: it is stopped first, and while it cannot be the start is refused.
        if (AUGraphStop(m_processingGraph) != kNoErr) {
            setError(error, ATErrorForStatus(kAUGraphErr_CannotDoInCurrentContext));
            return false;
        }
        m_isProcessingSound = false;
        m_graphMayRun = false;
    }
    // Buffers from an earlier start are dropped and rebuilt, since the unit's maximum frames per
    // slice may have changed.
    releaseConverterAndBuffers();
    std::uint32_t maxFrames = 0;
    std::uint32_t size = sizeof maxFrames;
    bool started = false;
    // Each channel buffer holds maxFrames floats; for example, 1024 frames give 4096 bytes per
    // buffer.
    OSStatus status = AudioUnitGetProperty(m_ioUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global,
                                           0, &maxFrames, &size);
    if (status == kNoErr) {
        m_processABL = new AudioBufferList();
        m_processABL->mNumberBuffers = 2;
        for (auto& buffer : m_processABL->mBuffers) {
            buffer.mNumberChannels = 1;
            buffer.mDataByteSize = maxFrames * 4;
            buffer.mData = std::calloc(maxFrames, 4);
        }
        // The graph starts before the converter exists. Until the converter is created,
        // PerformThru returns kAudioUnitErrUninitialized for each render.
        status = AUGraphStart(m_processingGraph);
        started = status == kNoErr;
    }
    if (status == kNoErr) {
        // The unit's actual capture format on bus 1 is read back over the requested one. The
        // converter then maps it onto m_processStreamFormat, which keeps the format first
        // requested.
        size = sizeof m_inputStreamFormat;
        status = AudioUnitGetProperty(m_ioUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1,
                                      &m_inputStreamFormat, &size);
    }
    if (status == kNoErr)
        status = AudioConverterNew(&m_inputStreamFormat, &m_processStreamFormat, &m_audioConverter);
    if (status != kNoErr) {
        m_isProcessingSound = false;
        setError(error, ATErrorForStatus(status));
        // The graph started renders into the converter and buffers until it is stopped: when it cannot
        // be, they are kept (as a failed stop keeps them) and the next start or stop tries again.
        if (started && AUGraphStop(m_processingGraph) != kNoErr) {
            m_graphMayRun = true;
            return false;
        }
        // Here the graph either never started or stopped cleanly, so nothing renders into the
        // converter and buffers.
        releaseConverterAndBuffers();
        return false;
    }
    m_isProcessingSound = true;
    return true;
}

// Without a graph there is nothing to stop, so the call counts as success. On success both flags
// are cleared and the converter and buffers are freed.
bool ATSoundSessionIO::stopSoundProcessing(std::optional<ATAudioError>* error)
{
    if (!m_processingGraph)
        return true;
    const OSStatus status = AUGraphStop(m_processingGraph);
    if (status != kNoErr) {
        // The graph goes on rendering into the converter and buffers: keep them until it is stopped.
        m_graphMayRun = true;
        setError(error, ATErrorForStatus(status));
        return false;
    }
    m_isProcessingSound = false;
    m_graphMayRun = false;
    releaseConverterAndBuffers();
    return true;
}

// The session is activated for the tear-down and deactivated afterwards, ignoring both results. A
// failed disposal overwrites the stop's error. The result is true only if processing was on and
// neither the stop nor the disposal succeeded.
bool ATSoundSessionIO::disposeSoundProcessingGraph(std::optional<ATAudioError>* error)
{
    auto& session = AudioSession::sharedInstance();
    (void)session.setActive(true);
    if (m_isProcessingSound || m_graphMayRun)
        stopSoundProcessing(error);
    if (m_processingGraph) {
        // Disposing stops a graph that still runs, so the buffers are safe to free afterwards.
        const OSStatus status = DisposeAUGraph(m_processingGraph);
        if (status != kNoErr)
            setError(error, ATErrorForStatus(status));
        else {
            m_graphMayRun = false;
            m_isProcessingSound = false;
        }
    }
    if (!m_graphMayRun)
        releaseConverterAndBuffers();
    // The handles are cleared even after a failed disposal, so a later start reports
    // kAudioUnitErrUninitialized.
    m_ioUnit = nullptr;
    m_processingGraph = nullptr;
    (void)session.setActive(false);
    return m_isProcessingSound;
}

// Renders microphone bus 1 into ioData, the output buffers, so the filtered input plays back
// unchanged. It then converts the same frames into the process buffers and passes them to the
// block. The block's status is returned to the unit.
OSStatus ATSoundSessionIO::PerformThru(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                       const AudioTimeStamp* inTimeStamp, std::uint32_t, std::uint32_t inNumberFrames,
                                       AudioBufferList* ioData)
{
    auto* self = static_cast<ATSoundSessionIO*>(inRefCon);
    OSStatus status = AudioUnitRender(self->m_ioUnit, ioActionFlags, inTimeStamp, 1, inNumberFrames, ioData);
    if (status != kNoErr) {
        LOG_ERROR("PerformThru: error {}", static_cast<int>(status));
        return status;
    }
    self->m_leftChanelFilter->inplaceFilter(static_cast<float*>(ioData->mBuffers[0].mData), inNumberFrames);
    if (ioData->mNumberBuffers > 1)
        self->m_rightChanelFilter->inplaceFilter(static_cast<float*>(ioData->mBuffers[1].mData), inNumberFrames);
    // ioData already holds the filtered input, so playback continues while the converter or
    // buffers are missing; only the conversion and the block are skipped.
    if (!self->m_processABL || !self->m_audioConverter)
        return kAudioUnitErrUninitialized;
    status = AudioConverterConvertComplexBuffer(self->m_audioConverter, inNumberFrames, ioData, self->m_processABL);
    if (status != kNoErr)
        return status;
    // load() copies the shared_ptr, keeping this block alive through the call even if setInBlock
    // replaces it.
    if (auto block = self->m_inBlock.load()) {
        return (*block)(static_cast<const float*>(self->m_processABL->mBuffers[0].mData),
                        ioData->mNumberBuffers >= 2 ? static_cast<const float*>(self->m_processABL->mBuffers[1].mData)
                                                    : nullptr,
                        inNumberFrames);
    }
    return kNoErr;
}
