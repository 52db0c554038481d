#pragma once
// The audio graph's one internal sample format: interleaved 32-bit float stereo at the default
// output device's rate, moved in buffers of 50 ms.

#include <cstdint>
#include <optional>
#include <string>

namespace talvo::media {

inline constexpr int32_t kFloatStereoFormatCode = 2;
// Rates used when the default output cannot tell its own.
inline constexpr int32_t kRateWithoutDevice = 44100;
inline constexpr int32_t kRateUnreadable = 48000;

struct AudioFormat {
    int32_t formatCode = kFloatStereoFormatCode;
    int32_t sampleRate = 0;
    int32_t channels = 2;
    int32_t framesPerBuffer = 0;
    int32_t bytesPerBuffer = 0;
    int32_t reserved = 0;

    // Floats in one buffer (two a stereo frame).
    int32_t SamplesPerBuffer() const { return framesPerBuffer * channels; }
};

// The engine's format at `sampleRate`: 50 ms buffers (a float product, truncated).
AudioFormat MakeAudioFormat(int32_t sampleRate);

// The default output device as the audio driver reports it.
struct OutputDeviceInfo {
    std::string id;
    int32_t sampleRate = 0;  // 0: the driver cannot tell
};

// 44100 without a device, 48000 when the device's rate cannot be read, else the device's rate.
int32_t ChooseEngineSampleRate(const std::optional<OutputDeviceInfo>& device);

// The float PCM description that nodes and devices agree on.
struct FloatPcmType {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t blockAlignment = 0;  // bytes a frame
    int32_t bitsPerSample = 32;
    int32_t averageBytesPerSecond = 0;
    uint32_t channelMask = 0;  // front left and right for stereo; 0 otherwise
};

// Null, with an error, for a rate or channel count that is not positive.
std::optional<FloatPcmType> CreateFloatPCMMediaType(int32_t sampleRate, int32_t channels);

}  // namespace talvo::media
