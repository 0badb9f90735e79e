#pragma once
// The platform's audio-unit layer, in its shape: a graph holding the remote input-output unit,
// properties set by id, scope and element, a render callback, and a converter. Every call returns a
// 32-bit status; the handset's profile can make any named call fail ("audio.failingCalls", e.g.
// {"AUGraphStart": -50}). The remote I/O unit renders on the audio engine's thread: each cycle it
// calls the render callback of its output bus, which pulls the microphone with AudioUnitRender on
// element 1; what the callback leaves in the buffers is played out of the current route.
// Stopping returns after the cycle in flight.
#include "host/media/AudioTypes.h"

#include <cstdint>
#include <string>

namespace host::media {

struct AUGraphImpl;
struct AudioUnitImpl;
struct AudioConverterImpl;
using AUGraph = AUGraphImpl*;
using AudioUnit = AudioUnitImpl*;
using AudioConverterRef = AudioConverterImpl*;
using AUNode = std::int32_t;

using AudioUnitPropertyID = std::uint32_t;
using AudioUnitScope = std::uint32_t;
using AudioUnitElement = std::uint32_t;

inline constexpr std::uint32_t kAudioUnitType_Output = 0x61756f75;          // 'auou'
inline constexpr std::uint32_t kAudioUnitSubType_RemoteIO = 0x72696f63;     // 'rioc'
inline constexpr std::uint32_t kAudioUnitManufacturer_Apple = 0x6170706c;   // 'appl'

inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;

inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;
inline constexpr AudioUnitPropertyID kAudioOutputUnitProperty_EnableIO = 2003;

inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
inline constexpr OSStatus kAUGraphErr_InvalidConnection = -10876;
inline constexpr OSStatus kAUGraphErr_CannotDoInCurrentContext = -10863;

struct AudioComponentDescription {
    std::uint32_t componentType = 0;
    std::uint32_t componentSubType = 0;
    std::uint32_t componentManufacturer = 0;
    std::uint32_t componentFlags = 0;
    std::uint32_t componentFlagsMask = 0;
};

using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, std::uint32_t inBusNumber,
                                      std::uint32_t inNumberFrames, AudioBufferList* ioData);
struct AURenderCallbackStruct {
    AURenderCallback inputProc = nullptr;
    void* inputProcRefCon = nullptr;
};

OSStatus NewAUGraph(AUGraph* outGraph);
OSStatus AUGraphAddNode(AUGraph graph, const AudioComponentDescription* description, AUNode* outNode);
OSStatus AUGraphOpen(AUGraph graph);
OSStatus AUGraphNodeInfo(AUGraph graph, AUNode node, AudioComponentDescription* outDescription,
                         AudioUnit* outUnit);
OSStatus AUGraphInitialize(AUGraph graph);
OSStatus AUGraphStart(AUGraph graph);
// Returns after the cycle in flight; a failed stop leaves the graph rendering.
OSStatus AUGraphStop(AUGraph graph);
OSStatus AUGraphIsRunning(AUGraph graph, bool* outRunning);
OSStatus DisposeAUGraph(AUGraph graph);
// What the platform prints for a graph (its nodes and state).
std::string AUGraphDescription(AUGraph graph);

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, std::uint32_t size);
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, std::uint32_t* ioSize);
// Only on the audio thread, inside the render callback: element 1 gives the cycle's microphone input
// in the client format (one buffer per input channel, at most the list's buffers).
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         std::uint32_t inOutputBusNumber, std::uint32_t inNumberFrames, AudioBufferList* ioData);

// Linear PCM float to linear PCM float, non-interleaved, same rate and channels.
OSStatus AudioConverterNew(const AudioStreamBasicDescription* from, const AudioStreamBasicDescription* to,
                           AudioConverterRef* outConverter);
OSStatus AudioConverterConvertComplexBuffer(AudioConverterRef converter, std::uint32_t frames,
                                            const AudioBufferList* input, AudioBufferList* output);
OSStatus AudioConverterDispose(AudioConverterRef converter);

} // namespace host::media
