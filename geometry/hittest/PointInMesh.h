#pragma once
// Point-against-geometry tests with a tolerance, in a shape's local coordinates.

#include <vector>

#include <glm/vec2.hpp>

#include "geometry/TessMesh.h"

namespace talvo::geometry::hittest {

// The point r (relative to the segment's start) lies within `tol` of the segment s, whose ends are
// extended by `tol` along its direction. A zero-length segment never accepts.
bool SegmentWithinTolerance(glm::vec2 s, glm::vec2 r, float tol);

// r lies on the inner (left, counter-clockwise) side of edge e, or within `tol` of it.
bool EdgeAccepts(glm::vec2 e, glm::vec2 r, float tol);

// The point lies inside one of the triangles of the ranges (either winding) or within `tol` of one,
// or within `tol` of a segment of a line-list range. Ranges index two-float positions.
bool PointInMesh(glm::vec2 p, const MeshData& mesh, const std::vector<DrawRange>& ranges, float tol);

// PointInMesh over the meshes of position-only layout.
bool PointInMeshes(glm::vec2 p, const TessJobResult& result, float tol);

}  // namespace talvo::geometry::hittest
