#pragma once
// Converts interleaved float sound between rates and channel counts (libswresample), for an
// output device that does not run in the engine's format.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/base/NonCopyable.h"

namespace talvo::media {

class AudioResampler : private NonCopyable {
public:
    AudioResampler();
    ~AudioResampler();

    [[nodiscard]] bool Init(int32_t inRate, int32_t inChannels, int32_t outRate, int32_t outChannels);
    // Appends the converted frames of `frames` input frames to `out` (interleaved floats); false,
    // with an error, when the conversion failed (the input is lost).
    [[nodiscard]] bool Process(const float* in, int32_t frames, std::vector<float>& out);

    int32_t GetOutputChannels() const { return outChannels_; }

private:
    struct Context;
    std::unique_ptr<Context> context_;
    int32_t inRate_ = 0;
    int32_t outRate_ = 0;
    int32_t outChannels_ = 0;
};

// A device that differs from the engine in rate or channel count needs a resampler.
inline bool NeedsResampler(int32_t engineRate, int32_t engineChannels, int32_t deviceRate, int32_t deviceChannels) {
    return engineRate != deviceRate || engineChannels != deviceChannels;
}

}  // namespace talvo::media
