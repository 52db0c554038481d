#pragma once
// The 32-bit FNV-1a hash and the seed combination that font and style keys share.

#include <cstddef>
#include <cstdint>

namespace talvo::text {

constexpr uint32_t kFnv1aOffsetBasis = 0x811C9DC5u;
constexpr uint32_t kFnv1aPrime = 16777619u;

constexpr uint32_t Fnv1a(const unsigned char* bytes, std::size_t count, uint32_t hash = kFnv1aOffsetBasis) {
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= kFnv1aPrime;
    }
    return hash;
}

// FNV-1a of a 32-bit word's four bytes, least significant first, whatever the host's byte order.
constexpr uint32_t Fnv1aWord(uint32_t word) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    return Fnv1a(bytes, 4);
}

constexpr uint32_t HashCombine(uint32_t seed, uint32_t value) {
    return seed ^ (value + 0x9E3779B9u + (seed << 6) + (seed >> 2));
}

}  // namespace talvo::text
