/*
 * Builds the 256-entry lookup table at compile time and runs a table-driven CRC-64 one byte at a
 * time, top bit first; Crc64Hex prints the value as fixed-width hex.
 */
#include "viewer/assets/refs/Crc64.h"

#include <array>

namespace talvo::viewer {
namespace {

constexpr uint64_t kPolynomial = 0x42F0E1EBA9EA3693ull;

constexpr std::array<uint64_t, 256> MakeTable() {
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t crc = i << 56;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & (1ull << 63)) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint64_t, 256> kTable = MakeTable();

}  // namespace

uint64_t ComputeCrc64(const void* bytes, std::size_t length) {
    if (length == 0) {
        return 0;
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint64_t crc = ~0ull;
    for (std::size_t i = 0; i < length; ++i) {
        // The input byte XORed with the CRC's top byte picks the entry that stands for eight
        // shift-and-reduce steps at once.
        crc = (crc << 8) ^ kTable[(p[i] ^ (crc >> 56)) & 0xff];
    }
    return ~crc;
}

std::string Crc64Hex(uint64_t crc) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right: 0xab gives fourteen '0's, then 'ab'.
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[crc & 0xf];
        crc >>= 4;
    }
    return out;
}

}  // namespace talvo::viewer
