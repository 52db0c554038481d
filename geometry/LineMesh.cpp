/*
 * Builds stroke meshes whose width the vertex shader applies in pixels. The double polyline is
 * first reduced to float points without near-duplicates. Each point then becomes four vertices
 * that differ only in the order and sign of its incoming and outgoing unit directions. Each
 * segment becomes two triangles between the vertices of consecutive points, and strokeLength is
 * written as zero.
 */
#include "geometry/LineMesh.h"

#include <cmath>

namespace talvo::geometry {
namespace {

constexpr double kDuplicateDistanceSquared = 1e-8;

double DistanceSquared(glm::dvec2 a, glm::dvec2 b) {
    glm::dvec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

glm::vec2 Normalise(glm::vec2 v) { return v / std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

std::vector<glm::vec2> ToFloatPolyline(const Polyline& polyline, bool closed) {
    std::vector<glm::vec2> out;
    if (polyline.empty()) return out;
    size_t end = polyline.size();
    // Trailing points within 1e-4 of the first are trimmed so the closing segment does not start
    // from a copy of the first point; the first point itself always stays.
    if (closed) {
        while (end > 1 && DistanceSquared(polyline[end - 1], polyline[0]) < kDuplicateDistanceSquared) --end;
    }
    out.reserve(end);
    glm::dvec2 last = polyline[0];
    out.emplace_back(last);
    for (size_t i = 1; i < end; ++i) {
        // Compares with the last kept point, not the previous input point, so a run of tiny steps
        // is skipped until it has moved 1e-4 away.
        if (DistanceSquared(polyline[i], last) < kDuplicateDistanceSquared) continue;
        last = polyline[i];
        out.emplace_back(last);
    }
    return out;
}

MeshData BuildNonScalingStrokeMesh(const Polyline& polyline, bool closed) {
    std::vector<glm::vec2> points = ToFloatPolyline(polyline, closed);
    const int32_t n = static_cast<int32_t>(points.size());
    if (n < 2) return MeshData(VertexType::Stroke, 0, 0, false);
    const int32_t segments = closed ? n : n - 1;
    // Open: 3 points give 2 segments, 12 vertices and 12 indices. Closed: the extra 4 vertices
    // repeat the first point so the closing segment has vertices to end on.
    const int32_t vertexCount = 4 * (segments + 1);
    // Long polylines (pencil strokes) outgrow 16-bit indices; the tessellation splits such meshes.
    const bool wide = vertexCount > 65536;
    // Indices 0 to 65535 fit in 16 bits, so only more than 65536 vertices need 32.
    MeshData mesh(VertexType::Stroke, vertexCount, 6 * segments, wide);
    // Wraps neighbours around the loop: at(-1) is the last point and at(n) the first.
    auto at = [&](int32_t j) { return points[static_cast<size_t>((j + n) % n)]; };
    for (int32_t j = 0; j < n; ++j) {
        glm::vec2 p = points[static_cast<size_t>(j)];
        glm::vec2 in, out;
        if (closed) {
            in = Normalise(p - at(j - 1));
            out = Normalise(at(j + 1) - p);
        } else if (j == 0) {
            in = out = Normalise(points[1] - p);
        } else if (j == n - 1) {
            in = out = Normalise(p - points[static_cast<size_t>(j - 1)]);
        } else {
            in = Normalise(p - points[static_cast<size_t>(j - 1)]);
            out = Normalise(points[static_cast<size_t>(j + 1)] - p);
        }
        const glm::vec2 tangents[4][2] = {{in, out}, {out, in}, {-out, -in}, {-in, -out}};
        for (int k = 0; k < 4; ++k) {
            *mesh.GetVertex<StrokeVertex>(4 * j + k) = {p.x, p.y, tangents[k][0].x, tangents[k][0].y,
                                                        tangents[k][1].x, tangents[k][1].y, 0.0f};
        }
    }
    if (closed) {
        // The closing segment's indices land on these copies of the first point's vertices.
        for (int k = 0; k < 4; ++k) *mesh.GetVertex<StrokeVertex>(4 * n + k) = *mesh.GetVertex<StrokeVertex>(k);
    }
    for (int32_t i = 0; i < segments; ++i) {
        // For i = 0 the triangles are (1, 4, 3) and (4, 6, 3), spanning vertices 1 and 3 of point
        // i and vertices 0 and 2 of point i + 1.
        const uint32_t tri[6] = {uint32_t(4 * i + 1), uint32_t(4 * i + 4), uint32_t(4 * i + 3),
                                 uint32_t(4 * i + 4), uint32_t(4 * i + 6), uint32_t(4 * i + 3)};
        for (int k = 0; k < 6; ++k) mesh.SetIndex(6 * i + k, tri[k]);
    }
    return mesh;
}

}  // namespace talvo::geometry
