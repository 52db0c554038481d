#pragma once
// Line meshes for strokes whose width is in screen pixels: each polyline point becomes four vertices
// carrying the directions of its two segments, from which the vertex shader widens the line.

#include <vector>

#include <glm/vec2.hpp>

#include "geometry/Polyline.h"
#include "geometry/MeshData.h"

namespace talvo::geometry {

// Float points without near-duplicates (squared distance below 1e-8); for a closed polyline also
// without trailing points that repeat the first.
std::vector<glm::vec2> ToFloatPolyline(const Polyline& polyline, bool closed);

// A mesh of vertex type 5 with 16-bit indices (32-bit past 65536 vertices); empty when fewer than two
// distinct points remain.
MeshData BuildNonScalingStrokeMesh(const Polyline& polyline, bool closed);

}  // namespace talvo::geometry
