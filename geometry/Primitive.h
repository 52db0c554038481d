#pragma once
// How a run of vertices or indices forms primitives. Mesh data and draw ranges carry it, and the back
// ends map it to their API; the values are fixed because pass records store them.

#include <cstdint>

namespace talvo::geometry {

enum class PrimitiveKind : uint8_t {
    Points = 0,
    Lines = 1,
    LineStrip = 2,
    Triangles = 3,
    TriangleStrip = 4,
};

}  // namespace talvo::geometry
