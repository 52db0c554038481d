// libFuzzer target: a sound file in memory through the FFmpeg decoding road (container, codec,
// conversion to float stereo), cut off after ten seconds of sound.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/log/Log.h"
#include "media/SoundDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    constexpr int32_t kRate = 44100;
    const auto sound = talvo::media::DecodeSoundMemory(std::span<const uint8_t>(data, size), kRate, 2, kRate * 10);
    if (sound && sound->samples.size() > static_cast<size_t>(kRate) * 10 * 2) __builtin_trap();
    return 0;
}
