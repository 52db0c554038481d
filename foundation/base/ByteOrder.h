#pragma once
// Conversions between a stated byte order and the host's. Each conversion is its own inverse,
// so the same function serves for reading (stated order to host) and writing (host to stated order).
// The typed stream operations call them through the process-wide table below.

#include <cstdint>

namespace talvo {

struct ByteOrderFunctions {
    uint16_t (*littleEndian16)(uint16_t);
    uint32_t (*littleEndian32)(uint32_t);
    uint64_t (*littleEndian64)(uint64_t);
    uint16_t (*bigEndian16)(uint16_t);
    uint32_t (*bigEndian32)(uint32_t);
    uint64_t (*bigEndian64)(uint64_t);
};

// The process-wide table. It already holds the host's conversions at static initialisation, so
// streams used before the foundation starts (static initialisers, tests) never call through null.
extern ByteOrderFunctions gByteOrder;

// Installs the host's conversions (the foundation's start-up calls it before the file system starts).
void InitByteOrder();

constexpr uint16_t ByteSwap16(uint16_t x) { return static_cast<uint16_t>((x >> 8) | (x << 8)); }
constexpr uint32_t ByteSwap32(uint32_t x) {
    return (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
}
constexpr uint64_t ByteSwap64(uint64_t x) {
    return (static_cast<uint64_t>(ByteSwap32(static_cast<uint32_t>(x))) << 32) |
           ByteSwap32(static_cast<uint32_t>(x >> 32));
}

// Floats and doubles: the integer bits go through the matching conversion and are reinterpreted.
float FloatFromLittleEndian(uint32_t bits);
double DoubleFromLittleEndian(uint64_t bits);
float FloatFromBigEndian(uint32_t bits);
double DoubleFromBigEndian(uint64_t bits);

}  // namespace talvo
