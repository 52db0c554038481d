#pragma once
// A zlib (RFC 1950) stream inflated in one call where the compressed data lies whole in memory and
// the inflated length is known (an SWF header gives it): libdeflate does that in about 0.6 of the
// time zlib's streaming inflater takes. Only a whole stream whose check value matches and that fits
// the room it was given counts; anything else gives nothing, and the caller inflates piece by piece
// as before, so that a cut or damaged body still yields what can be read of it.

#include <cstdint>
#include <memory>
#include <span>

namespace talvo::xvg {

struct InflatedBytes {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

// Inflated lengths above this are left to the streaming inflater, so that a header cannot make
// the reader hold more than this at once.
inline constexpr uint32_t kMostInflatedWhole = 64u << 20;

// The stream in `compressed` inflated into room for `length` bytes (it may end sooner). False,
// nothing kept, when the length is 0 or above kMostInflatedWhole or more than the compressed bytes
// can hold, or the stream is cut, damaged, fails its check or runs past the room.
[[nodiscard]] bool InflateWhole(std::span<const uint8_t> compressed, uint32_t length, InflatedBytes& out);

}  // namespace talvo::xvg
