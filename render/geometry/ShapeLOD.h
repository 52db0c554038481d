#pragma once
// The five levels of detail at which shapes are tessellated: coarse levels for shapes that cover few
// pixels, fine ones for shapes seen large.

#include <cstdint>

namespace talvo::render {

struct ShapeLODParams {
    float sizeThreshold;      // pixels: the level is used from this projected size up
    float textSizeThreshold;  // the same for text
    double angleTolerance;    // radians: curve flattening and rounded-rectangle corner segments
    double strokerPrecision;  // integer steps across a stroke's width when offsetting
};

inline constexpr int32_t kShapeLODCount = 5;

// The row of `level`, clamped to 0..4.
const ShapeLODParams& GetShapeLODParams(int32_t level);

}  // namespace talvo::render
