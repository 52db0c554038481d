/*
 * Derives the engine's buffer size, sample rate and float PCM description from a rate and a
 * channel count.
 */
#include "media/AudioFormat.h"

#include "foundation/log/Log.h"

namespace talvo::media {

AudioFormat MakeAudioFormat(int32_t sampleRate) {
    AudioFormat format;
    format.sampleRate = sampleRate;
    // At 48000 Hz this gives 2400 frames, and 19200 bytes at 8 bytes a frame (two 4-byte floats).
    format.framesPerBuffer = static_cast<int32_t>(static_cast<float>(sampleRate) * 0.05f);
    format.bytesPerBuffer = format.framesPerBuffer * 8;
    return format;
}

int32_t ChooseEngineSampleRate(const std::optional<OutputDeviceInfo>& device) {
    if (!device) return kRateWithoutDevice;
    return device->sampleRate > 0 ? device->sampleRate : kRateUnreadable;
}

std::optional<FloatPcmType> CreateFloatPCMMediaType(int32_t sampleRate, int32_t channels) {
    if (sampleRate <= 0 || channels <= 0) {
        log::Error("CreateFloatPCMMediaType: invalid rate %s or channel count %s", sampleRate,
                   channels);
        return std::nullopt;
    }
    FloatPcmType type;
    type.sampleRate = sampleRate;
    type.channels = channels;
    // Each float sample takes four bytes: stereo at 48000 Hz gives 8 bytes a frame and 384000
    // bytes a second.
    type.blockAlignment = channels * 4;
    type.averageBytesPerSecond = sampleRate * channels * 4;
    type.channelMask = channels == 2 ? 3u : 0u;
    return type;
}

}  // namespace talvo::media
