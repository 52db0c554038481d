#pragma once
// The five levels of detail at which shapes are tessellated: coarse levels for shapes that cover few
// pixels, fine ones for shapes seen large.

#include <cstdint>

namespace talvo::geometry {

struct ShapeLODParams {
    float sizeThreshold;      // pixels: the level is used from this projected size up
    float textSizeThreshold;  // the same for text
    double angleTolerance;    // radians: curve flattening and rounded-rectangle corner segments
    double strokerPrecision;  // integer steps across a stroke's width when offsetting
};

inline constexpr int32_t kShapeLODCount = 5;

// The row of `level`, clamped to 0..4.
const ShapeLODParams& GetShapeLODParams(int32_t level);

// The finest level whose threshold the size reaches; 0 for negative or NaN sizes. Shapes pass the
// larger of their projected width and height in pixels, text its size.
int32_t SelectLOD(double sizeInPixels);
int32_t SelectLODForText(double size);

}  // namespace talvo::geometry
