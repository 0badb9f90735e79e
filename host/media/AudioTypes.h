#pragma once
// The audio types of the platform's audio-unit layer, in its shape: 32-bit statuses, stream
// descriptions, buffer lists and the constants the application uses.
#include <cstdint>
#include <string>

namespace host::media {

using OSStatus = std::int32_t;

inline constexpr OSStatus kNoErr = 0;
inline constexpr OSStatus kAudioParamErr = -50;
inline constexpr OSStatus kAudioUnitErrInvalidProperty = -10879;
inline constexpr OSStatus kAudioUnitErrUninitialized = -10867;
inline constexpr OSStatus kAUGraphErrNodeNotFound = -10860;
inline constexpr OSStatus kAudioConverterErrFormatNotSupported = 0x666d743f; // 'fmt?'

inline constexpr std::uint32_t kAudioFormatLinearPCM = 0x6c70636d; // 'lpcm'
inline constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr std::uint32_t kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr std::uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;

struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    std::uint32_t mFormatID = 0;
    std::uint32_t mFormatFlags = 0;
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
    std::uint32_t mReserved = 0;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

struct AudioBuffer {
    std::uint32_t mNumberChannels = 0;
    std::uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

// A list of up to two buffers (the engine's inputs have one or two channels); mNumberBuffers says
// how many are in use.
struct AudioBufferList {
    std::uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[2];
};

struct AudioTimeStamp {
    double mSampleTime = 0;
    std::uint64_t mHostTime = 0;
};

using AudioUnitRenderActionFlags = std::uint32_t;

// The error domain of a status, as the platform's error objects show it: its four bytes, most
// significant first, in single quotes when all four are printable; otherwise the decimal number.
std::string statusDomain(OSStatus status);

} // namespace host::media
