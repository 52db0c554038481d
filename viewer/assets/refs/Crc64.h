#pragma once
// CRC-64/WE: polynomial 0x42F0E1EBA9EA3693, most significant bit first, initial value and final
// XOR all ones. "123456789" gives 0x62EC59E3F1A4F00A; an empty input gives 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvo::viewer {

uint64_t ComputeCrc64(const void* bytes, std::size_t length);
inline uint64_t ComputeCrc64(std::string_view text) { return ComputeCrc64(text.data(), text.size()); }

// Exactly 16 lower-case hexadecimal digits, padded on the left with '0'.
std::string Crc64Hex(uint64_t crc);

}  // namespace talvo::viewer
