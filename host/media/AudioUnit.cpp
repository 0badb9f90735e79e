/*
 * Emulates the platform's audio-unit graph with a single remote input-output node on top of the
 * shared audio engine. A graph goes through NewAUGraph, AUGraphAddNode, AUGraphOpen (which creates
 * the unit), property calls on the unit, AUGraphInitialize and AUGraphStart. Starting hands the
 * unit to the engine as its duplex client, and the engine then calls cycle() on the audio thread.
 * cycle() calls the application's render callback, inside which AudioUnitRender copies out the
 * cycle's microphone input, and the first output buffer goes to the hardware. Most entry points
 * first ask the handset's profile whether that call should fail.
 */
#include "host/media/AudioUnit.h"

#include "host/device/Handset.h"
#include "host/media/AudioEngine.h"
#include "host/media/AudioSession.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace host::media {

namespace {

// Returns the profile's status for the named call, zero when it passes, so callers can return it
// as it is.
OSStatus failing(std::string_view call) { return device::Handset::current().audio().failingStatus(call); }

// Accepts only 32-bit float, non-interleaved linear PCM with 4 bytes per frame, one or two
// channels and a positive rate.
bool isFloatPcm(const AudioStreamBasicDescription& f)
{
    return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
           (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) && f.mBitsPerChannel == 32 && f.mBytesPerFrame == 4 &&
           f.mChannelsPerFrame >= 1 && f.mChannelsPerFrame <= 2 && f.mSampleRate > 0;
}

} // namespace

// The remote input-output unit: the engine's duplex client while its graph runs.
struct AudioUnitImpl final : AudioEngine::Duplex {
    AUGraphImpl* graph = nullptr;
    bool inputEnabled = false;
    AudioStreamBasicDescription inputClientFormat;  // output scope, element 1
    AudioStreamBasicDescription outputClientFormat; // input scope, element 0
    AURenderCallbackStruct callback;
    // Replaced in AUGraphOpen by the handset's largest slice; cycles longer than this are skipped.
    std::uint32_t maxFrames = 4096;

    // The cycle in flight (audio thread).
    const float* const* cycleInput = nullptr;
    int cycleChannels = 0;
    std::vector<float> buffers[2];
    // Advances by each cycle's frame count whether or not the callback succeeds: 512-frame cycles
    // are stamped 0, 512, 1024.
    double sampleTime = 0;

    void cycle(const float* const* input, int channels, float* out, std::size_t frames, double rate) override;
};

struct AUGraphImpl {
    bool hasNode = false;
    bool open = false;
    bool initialized = false;
    std::atomic<bool> running{false};
    std::shared_ptr<AudioUnitImpl> unit;
    std::shared_ptr<AudioEngine> engine;
};

void AudioUnitImpl::cycle(const float* const* input, int channels, float* out, std::size_t frames, double)
{
    // Without a callback, or for a cycle that is too long, out is left as the engine passed it.
    if (!callback.inputProc || frames > maxFrames)
        return;
    // An unset output format counts as one channel, so a mono client on stereo hardware gets one
    // buffer.
    const int clientChannels = static_cast<int>(std::max<std::uint32_t>(1, outputClientFormat.mChannelsPerFrame));
    AudioBufferList list;
    list.mNumberBuffers = static_cast<std::uint32_t>(std::min(channels, clientChannels));
    for (std::uint32_t b = 0; b < list.mNumberBuffers; ++b) {
        // Zeroed so that a callback which writes nothing plays silence.
        buffers[b].assign(frames, 0.0f);
        list.mBuffers[b] = {1, static_cast<std::uint32_t>(frames * sizeof(float)), buffers[b].data()};
    }
    // Valid only while the callback runs; once it is cleared, AudioUnitRender refuses to read.
    cycleInput = input;
    cycleChannels = channels;
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp stamp{sampleTime, 0};
    const OSStatus status =
        callback.inputProc(callback.inputProcRefCon, &flags, &stamp, 0, static_cast<std::uint32_t>(frames), &list);
    cycleInput = nullptr;
    sampleTime += static_cast<double>(frames);
    if (status != kNoErr)
        return;
    // The hardware's output is mono here: the first buffer is what the route plays.
    const auto* played = static_cast<const float*>(list.mBuffers[0].mData);
    // The copy is bounded by the byte size the callback left in the first buffer, so a shortened
    // buffer fills only that much of out.
    if (played && list.mNumberBuffers > 0)
        std::memcpy(out, played, std::min<std::size_t>(frames, list.mBuffers[0].mDataByteSize / sizeof(float)) * sizeof(float));
}

// The graph is allocated here and lives until DisposeAUGraph deletes it.
OSStatus NewAUGraph(AUGraph* outGraph)
{
    if (!outGraph)
        return kAudioParamErr;
    if (OSStatus s = failing("NewAUGraph"))
        return s;
    *outGraph = new AUGraphImpl();
    return kNoErr;
}

OSStatus AUGraphAddNode(AUGraph graph, const AudioComponentDescription* d, AUNode* outNode)
{
    if (!graph || !d || !outNode)
        return kAudioParamErr;
    if (OSStatus s = failing("AUGraphAddNode"))
        return s;
    // Only one node, of the remote input-output kind, is accepted; its id is always 1.
    if (d->componentType != kAudioUnitType_Output || d->componentSubType != kAudioUnitSubType_RemoteIO ||
        d->componentManufacturer != kAudioUnitManufacturer_Apple || graph->hasNode)
        return kAUGraphErr_InvalidConnection;
    graph->hasNode = true;
    *outNode = 1;
    return kNoErr;
}

OSStatus AUGraphOpen(AUGraph graph)
{
    if (!graph)
        return kAudioParamErr;
    if (OSStatus s = failing("AUGraphOpen"))
        return s;
    // The unit is made once, on the first open after a node was added; a graph without a node
    // opens but has no unit, and AUGraphInitialize then fails.
    if (graph->hasNode && !graph->unit) {
        graph->unit = std::make_shared<AudioUnitImpl>();
        graph->unit->graph = graph;
        graph->unit->maxFrames =
            static_cast<std::uint32_t>(device::Handset::current().audio().acousticPath().maximumFramesPerSlice);
    }
    graph->open = true;
    return kNoErr;
}

OSStatus AUGraphNodeInfo(AUGraph graph, AUNode node, AudioComponentDescription* outDescription, AudioUnit* outUnit)
{
    if (!graph)
        return kAudioParamErr;
    if (OSStatus s = failing("AUGraphNodeInfo"))
        return s;
    if (node != 1 || !graph->hasNode)
        return kAUGraphErrNodeNotFound;
    if (outDescription)
        *outDescription = {kAudioUnitType_Output, kAudioUnitSubType_RemoteIO, kAudioUnitManufacturer_Apple, 0, 0};
    // The unit pointer is null until the graph has been opened; the graph keeps ownership.
    if (outUnit)
        *outUnit = graph->unit.get();
    return kNoErr;
}

OSStatus AUGraphInitialize(AUGraph graph)
{
    if (!graph || !graph->open || !graph->unit)
        return kAudioUnitErrUninitialized;
    if (OSStatus s = failing("AUGraphInitialize"))
        return s;
    auto& unit = *graph->unit;
    // Formats left unset (format id 0) are not checked; a set one must match the session's current
    // rate exactly, so a 44100 Hz format fails when the session runs at 48000.
    const double rate = AudioSession::sharedInstance().sampleRate();
    for (const auto* f : {&unit.inputClientFormat, &unit.outputClientFormat})
        if (f->mFormatID != 0 && (!isFloatPcm(*f) || f->mSampleRate != rate))
            return kAudioUnitErr_FormatNotSupported;
    graph->initialized = true;
    return kNoErr;
}

OSStatus AUGraphStart(AUGraph graph)
{
    if (!graph)
        return kAudioParamErr;
    if (OSStatus s = failing("AUGraphStart"))
        return s;
    if (!graph->initialized)
        return kAudioUnitErrUninitialized;
    // exchange makes a second start do nothing and still succeed.
    if (graph->running.exchange(true))
        return kNoErr;
    // The engine is kept so that stop and dispose detach the unit from the same engine it joined.
    graph->engine = AudioEngine::sharedPtr();
    graph->engine->setDuplex(graph->unit);
    return kNoErr;
}

OSStatus AUGraphStop(AUGraph graph)
{
    if (!graph)
        return kAudioParamErr;
    if (OSStatus s = failing("AUGraphStop"))
        return s;
    // Only a running graph is detached, so a second stop just returns noErr.
    if (graph->running.exchange(false) && graph->engine)
        graph->engine->removeDuplex(graph->unit.get());
    return kNoErr;
}

OSStatus AUGraphIsRunning(AUGraph graph, bool* outRunning)
{
    if (!graph || !outRunning)
        return kAudioParamErr;
    *outRunning = graph->running.load();
    return kNoErr;
}

OSStatus DisposeAUGraph(AUGraph graph)
{
    if (!graph)
        return kAudioParamErr;
    if (OSStatus s = failing("DisposeAUGraph"))
        return s;
    // Disposing a running graph stops it first: the engine must not render into a freed unit.
    if (graph->running.exchange(false) && graph->engine)
        graph->engine->removeDuplex(graph->unit.get());
    delete graph;
    return kNoErr;
}

std::string AUGraphDescription(AUGraph graph)
{
    if (!graph)
        return "AudioUnitGraph (null)\n";
    std::string out = "AudioUnitGraph\n  Member Nodes:\n";
    if (graph->hasNode)
        out += "    node 1: 'auou' 'rioc' 'appl', instance " + std::string(graph->unit ? "O" : "-") + "\n";
    out += std::string("  CurrentState:\n    mLastUpdateError=0, eventsToProcess=F, isInitialized=") +
           (graph->initialized ? "T" : "F") + ", isRunning=" + (graph->running ? "T" : "F") + "\n";
    return out;
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, std::uint32_t size)
{
    if (!unit || !data)
        return kAudioParamErr;
    if (OSStatus s = failing("AudioUnitSetProperty"))
        return s;
    // Properties are fixed while the graph runs and can be changed only after it stops.
    if (unit->graph && unit->graph->running)
        return kAudioUnitErr_CannotDoInCurrentContext;
    switch (id) {
    case kAudioOutputUnitProperty_EnableIO:
        if (size != sizeof(std::uint32_t) || element > 1)
            return kAudioParamErr;
        // Only enabling input on element 1 is recorded; other scopes or element 0 are accepted and
        // ignored.
        if (element == 1 && scope == kAudioUnitScope_Input) {
            std::uint32_t on = 0;
            std::memcpy(&on, data, sizeof on);
            unit->inputEnabled = on != 0;
        }
        return kNoErr;
    case kAudioUnitProperty_StreamFormat: {
        if (size != sizeof(AudioStreamBasicDescription))
            return kAudioParamErr;
        AudioStreamBasicDescription f;
        std::memcpy(&f, data, sizeof f);
        // The rate is compared with the session only in AUGraphInitialize.
        if (!isFloatPcm(f))
            return kAudioUnitErr_FormatNotSupported;
        if (scope == kAudioUnitScope_Output && element == 1)
            unit->inputClientFormat = f;
        else if (scope == kAudioUnitScope_Input && element == 0)
            unit->outputClientFormat = f;
        else
            return kAudioUnitErr_InvalidElement;
        return kNoErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
        if (size != sizeof(AURenderCallbackStruct) || scope != kAudioUnitScope_Input || element != 0)
            return kAudioParamErr;
        // The callback struct is copied, so the caller's struct need not outlive the call.
        std::memcpy(&unit->callback, data, sizeof unit->callback);
        return kNoErr;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (size != sizeof(std::uint32_t))
            return kAudioParamErr;
        // Any value is taken; cycle() then skips cycles longer than it.
        std::memcpy(&unit->maxFrames, data, sizeof unit->maxFrames);
        return kNoErr;
    default:
        return kAudioUnitErrInvalidProperty;
    }
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, std::uint32_t* ioSize)
{
    if (!unit || !outData || !ioSize)
        return kAudioParamErr;
    if (OSStatus s = failing("AudioUnitGetProperty"))
        return s;
    switch (id) {
    case kAudioUnitProperty_MaximumFramesPerSlice:
        // ioSize is both the space offered and, on return, the number of bytes written.
        if (*ioSize < sizeof(std::uint32_t))
            return kAudioParamErr;
        std::memcpy(outData, &unit->maxFrames, sizeof(std::uint32_t));
        *ioSize = sizeof(std::uint32_t);
        return kNoErr;
    case kAudioUnitProperty_StreamFormat: {
        if (*ioSize < sizeof(AudioStreamBasicDescription))
            return kAudioParamErr;
        const AudioStreamBasicDescription* f = nullptr;
        if (scope == kAudioUnitScope_Output && element == 1)
            f = &unit->inputClientFormat;
        else if (scope == kAudioUnitScope_Input && element == 0)
            f = &unit->outputClientFormat;
        else
            return kAudioUnitErr_InvalidElement;
        // A format that was never set comes back with every field zero.
        std::memcpy(outData, f, sizeof *f);
        *ioSize = sizeof *f;
        return kNoErr;
    }
    default:
        return kAudioUnitErrInvalidProperty;
    }
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t bus,
                         std::uint32_t frames, AudioBufferList* ioData)
{
    if (!unit || !ioData)
        return kAudioParamErr;
    if (bus != 1)
        return kAudioUnitErr_InvalidElement;
    // Input can be read only from inside the render callback, and only after input was enabled on
    // element 1.
    if (!unit->cycleInput || !unit->inputEnabled)
        return kAudioUnitErr_CannotDoInCurrentContext;
    for (std::uint32_t b = 0; b < ioData->mNumberBuffers && b < 2; ++b) {
        auto& buffer = ioData->mBuffers[b];
        if (!buffer.mData || buffer.mDataByteSize < frames * sizeof(float))
            return kAudioParamErr;
        // The channel index is capped at the hardware's last channel, so asking for two buffers on
        // mono hardware copies channel 0 into both.
        const float* source = unit->cycleInput[std::min<int>(static_cast<int>(b), unit->cycleChannels - 1)];
        std::memcpy(buffer.mData, source, frames * sizeof(float));
    }
    return kNoErr;
}

struct AudioConverterImpl {
    AudioStreamBasicDescription from, to;
};

OSStatus AudioConverterNew(const AudioStreamBasicDescription* from, const AudioStreamBasicDescription* to,
                           AudioConverterRef* outConverter)
{
    if (!from || !to || !outConverter)
        return kAudioParamErr;
    if (OSStatus s = failing("AudioConverterNew"))
        return s;
    // Both sides must be float PCM at the same rate; they may differ in channel count.
    if (!isFloatPcm(*from) || !isFloatPcm(*to) || from->mSampleRate != to->mSampleRate)
        return kAudioConverterErrFormatNotSupported;
    *outConverter = new AudioConverterImpl{*from, *to};
    return kNoErr;
}

OSStatus AudioConverterConvertComplexBuffer(AudioConverterRef converter, std::uint32_t frames,
                                            const AudioBufferList* input, AudioBufferList* output)
{
    if (!converter || !input || !output)
        return kAudioParamErr;
    // Copies each buffer unchanged, over the smaller buffer count and at most two, since both
    // sides share the rate and the sample type.
    const std::uint32_t n = std::min(input->mNumberBuffers, output->mNumberBuffers);
    for (std::uint32_t b = 0; b < n && b < 2; ++b) {
        const auto& in = input->mBuffers[b];
        auto& out = output->mBuffers[b];
        if (!in.mData || !out.mData || in.mDataByteSize < frames * sizeof(float) ||
            out.mDataByteSize < frames * sizeof(float))
            return kAudioParamErr;
        std::memcpy(out.mData, in.mData, frames * sizeof(float));
    }
    return kNoErr;
}

OSStatus AudioConverterDispose(AudioConverterRef converter)
{
    if (!converter)
        return kAudioParamErr;
    // Frees a converter made by AudioConverterNew; it must not be used after this.
    delete converter;
    return kNoErr;
}

} // namespace host::media
