/*
 * Tests a point against triangle and line meshes with a tolerance. PointInMeshes picks the meshes
 * laid out as bare 2D positions, and PointInMesh walks their draw ranges. A triangle accepts the
 * point when all three EdgeAccepts checks pass; each check falls back to SegmentWithinTolerance
 * for a point just outside an edge.
 */
#include "geometry/hittest/PointInMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvo::geometry::hittest {
namespace {

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

glm::vec2 PositionAt(const MeshData& mesh, int32_t i) {
    const PositionVertex* v = mesh.GetVertex<PositionVertex>(i);
    return glm::vec2(v->x, v->y);
}

}  // namespace

// Projects r onto the unit direction of s to get t, the distance along the segment, then measures
// the perpendicular offset. Example: s=(4,0), r=(5,0.5) and tol=1 give t=5, which is within 4+1,
// and an offset of 0.5, so the point is accepted. A zero-length s makes d and t NaN, and the
// negated comparisons then reject it.
bool SegmentWithinTolerance(glm::vec2 s, glm::vec2 r, float tol) {
    float len = std::sqrt(s.x * s.x + s.y * s.y);
    glm::vec2 d = s / len;
    float t = d.x * r.x + d.y * r.y;
    if (!(t >= -tol) || !(t <= len + tol)) return false;
    glm::vec2 off = r - d * t;
    return tol >= std::sqrt(off.x * off.x + off.y * off.y);
}

// A cross product of zero or more puts r on or to the left of e; with a zero tolerance, points
// exactly on the segment still pass.
bool EdgeAccepts(glm::vec2 e, glm::vec2 r, float tol) { return Cross(e, r) >= 0.0f || SegmentWithinTolerance(e, r, tol); }

bool PointInMesh(glm::vec2 p, const MeshData& mesh, const std::vector<DrawRange>& ranges, float tol) {
    const int32_t vertexCount = mesh.GetVertexCount();
    const int32_t indexCount = mesh.GetIndexCount();
    for (const DrawRange& range : ranges) {
        // A range that reaches past the index data is cut short at its end.
        const int32_t end = std::min(range.firstIndex + range.indexCount, indexCount);
        if (range.primitive == PrimitiveKind::Lines) {
            // A line list has no inside: it is hit within the tolerance of one of its segments.
            for (int32_t i = range.firstIndex; i + 1 < end && tol > 0.0f; i += 2) {
                const int32_t ia = range.firstVertex + static_cast<int32_t>(mesh.GetIndex(i));
                const int32_t ib = range.firstVertex + static_cast<int32_t>(mesh.GetIndex(i + 1));
                // Triples or pairs that index past the vertex data are skipped rather than read.
                if (ia >= vertexCount || ib >= vertexCount) continue;
                const glm::vec2 a = PositionAt(mesh, ia), b = PositionAt(mesh, ib);
                if (SegmentWithinTolerance(b - a, p - a, tol)) return true;
            }
            continue;
        }
        for (int32_t i = range.firstIndex; i + 2 < end; i += 3) {
            int32_t ia = range.firstVertex + static_cast<int32_t>(mesh.GetIndex(i));
            int32_t ib = range.firstVertex + static_cast<int32_t>(mesh.GetIndex(i + 1));
            int32_t ic = range.firstVertex + static_cast<int32_t>(mesh.GetIndex(i + 2));
            if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
            glm::vec2 a = PositionAt(mesh, ia), b = PositionAt(mesh, ib), c = PositionAt(mesh, ic);
            // The edge tests accept the inside of counter-clockwise triangles only; meshes come in both
            // windings (rounded rectangles are clockwise), so clockwise triangles are turned round.
            if (Cross(b - a, c - a) < 0.0f) std::swap(b, c);
            // With a=(0,0), b=(0,1) and c=(1,0) the cross product is -1, so b and c swap and all
            // three edges then have the inside on their left.
            if (EdgeAccepts(b - a, p - a, tol) && EdgeAccepts(c - b, p - b, tol) && EdgeAccepts(a - c, p - c, tol)) {
                return true;
            }
        }
    }
    return false;
}

bool PointInMeshes(glm::vec2 p, const TessJobResult& result, float tol) {
    for (const TessMesh& m : result) {
        // Meshes of any other vertex layout are skipped.
        if (m.mesh.GetVertexType() == VertexType::Position2 && PointInMesh(p, m.mesh, m.ranges, tol)) return true;
    }
    return false;
}

}  // namespace talvo::geometry::hittest
