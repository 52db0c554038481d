#pragma once
// Helpers shared by the geometry tests.

#include <cmath>
#include <sstream>
#include <string>

#include "geometry/Shape2D.h"
#include "geometry/TessMesh.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render::testing {

template <class T>
std::string Text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Total area of the triangle ranges of the position-only meshes (triangles of either winding).
inline double TriangleArea(const TessJobResult& result, int32_t fillIndex = -1) {
    double area = 0.0;
    for (const TessMesh& m : result) {
        if (m.mesh.GetVertexType() != VertexType::Position2) continue;
        for (const DrawRange& r : m.ranges) {
            if (r.primitive != PrimitiveKind::Triangles || (fillIndex >= 0 && r.fillIndex != fillIndex)) continue;
            for (int32_t i = r.firstIndex; i + 2 < r.firstIndex + r.indexCount; i += 3) {
                auto at = [&](int32_t k) {
                    const PositionVertex* v = m.mesh.GetVertex<PositionVertex>(r.firstVertex + int32_t(m.mesh.GetIndex(k)));
                    return glm::dvec2(v->x, v->y);
                };
                glm::dvec2 a = at(i), b = at(i + 1), c = at(i + 2);
                area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5;
            }
        }
    }
    return area;
}

// Signed area of a closed polyline (positive when counter-clockwise in a y-up frame).
inline double PolygonArea(const std::vector<glm::dvec2>& p) {
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const glm::dvec2& u = p[i];
        const glm::dvec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5;
}

// A unit-style solid fill of the given grey.
inline FillStyle Grey(float v) { return FillStyle(Color(v, v, v, 1.0f)); }

}  // namespace talvo::render::testing
