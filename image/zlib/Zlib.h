#pragma once
// Whole-buffer zlib compression and decompression into byte vectors. Decompression has an output
// cap so that a corrupt or hostile stream cannot inflate without bound.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo::zlib {

// The default cap of Decompress: 256 MiB, a 2^28-pixel block of one byte a pixel.
inline constexpr size_t kDefaultMaxOutput = size_t{1} << 28;

// Replaces the output's contents with the zlib stream of the input; the output is unchanged on
// failure.
[[nodiscard]] bool Compress(const uint8_t* input, size_t size, std::vector<uint8_t>& output, int32_t level);
// Appends the inflated bytes to the output. False (logged) on a corrupt or truncated stream, or
// when the output would exceed maxOutput bytes; what was inflated before stays in the output.
[[nodiscard]] bool Decompress(const uint8_t* input, size_t size, std::vector<uint8_t>& output,
                              size_t maxOutput = kDefaultMaxOutput);

}  // namespace talvo::zlib
