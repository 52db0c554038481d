#pragma once
// Decodes a sound file (whatever FFmpeg reads: MP3, AAC, WAV, OGG, ...) from a path or from
// memory into interleaved float samples at a chosen rate and channel count. Bad input gives a
// logged error and a failure, never a crash.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/base/NonCopyable.h"

namespace talvo::media {

class SoundDecoder : private NonCopyable {
public:
    SoundDecoder(int32_t outputRate, int32_t outputChannels);
    ~SoundDecoder();

    [[nodiscard]] bool OpenFile(const std::string& path);
    // The bytes must outlive the decoder.
    [[nodiscard]] bool OpenMemory(std::span<const uint8_t> bytes);

    // Up to `maxFrames` frames into `out` (room for maxFrames x channels floats); 0 at the end of
    // the sound or after an error (HasFailed tells which).
    int32_t Read(float* out, int32_t maxFrames);

    bool HasFailed() const { return failed_; }
    // The container's duration in milliseconds, -1 when it does not tell.
    int64_t GetDurationMs() const;
    int32_t GetOutputRate() const { return outputRate_; }
    int32_t GetOutputChannels() const { return outputChannels_; }

private:
    struct State;
    [[nodiscard]] bool Open(const std::string& description);
    [[nodiscard]] bool DecodeMore();

    int32_t outputRate_;
    int32_t outputChannels_;
    bool failed_ = false;
    bool ended_ = false;
    std::unique_ptr<State> state_;
    std::vector<float> pending_;
    size_t pendingPosition_ = 0;
};

struct DecodedSound {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    std::vector<float> samples;  // interleaved
};

// A whole sound, cut off after `maxFrames` frames so that no input takes unbounded memory.
std::optional<DecodedSound> DecodeSoundFile(const std::string& path, int32_t rate, int32_t channels,
                                            int64_t maxFrames);
std::optional<DecodedSound> DecodeSoundMemory(std::span<const uint8_t> bytes, int32_t rate, int32_t channels,
                                              int64_t maxFrames);

}  // namespace talvo::media
