#pragma once
// The 32-bit reference of an uploaded uniform block: bits 24-31 the pool buffer, bits 16-23 the
// size and bits 0-15 the offset, both in units of 16 bytes (std140 sizes are whole units; where a
// block starts follows the device's offset alignment, a multiple of the unit). 0 means the upload
// failed (a real block is at least one unit long).

#include <cstdint>

namespace talvo::render {

inline constexpr int32_t kUniformUnitBytes = 16;
inline constexpr int32_t kMaxUniformPoolBuffers = 256;
inline constexpr int32_t kMaxUniformBlockUnits = 255;

constexpr uint32_t PackUniformBlockRef(uint32_t bufferIndex, uint32_t sizeUnits, uint32_t offsetUnits) {
    return (bufferIndex << 24) | ((sizeUnits & 0xFFu) << 16) | (offsetUnits & 0xFFFFu);
}
constexpr uint32_t UniformBlockBuffer(uint32_t reference) { return reference >> 24; }
constexpr uint32_t UniformBlockSizeBytes(uint32_t reference) { return ((reference >> 16) & 0xFFu) * kUniformUnitBytes; }
constexpr uint32_t UniformBlockOffsetBytes(uint32_t reference) { return (reference & 0xFFFFu) * kUniformUnitBytes; }

}  // namespace talvo::render
