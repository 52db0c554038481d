#pragma once
// One GLU polygon tessellator: contours in, either the boundary contours of the filled region or plain
// triangles out, under one of four winding rules. Not shared between threads; make one per job.

#include <cstdint>
#include <deque>
#include <vector>

#include <glm/vec2.hpp>

#include "geometry/TessBoundaries.h"

struct GLUtesselator;

namespace talvo::geometry {

enum class Winding { Odd, NonZero, Positive, Negative };

// A contour tag's winding rule: 1 non-zero, 2 positive, 3 negative, anything else odd.
Winding WindingFromTag(uint32_t tag);

class GluTessellator {
public:
    GluTessellator();
    ~GluTessellator();
    GluTessellator(const GluTessellator&) = delete;
    GluTessellator& operator=(const GluTessellator&) = delete;

    // False when the library could not make a tessellator.
    bool IsValid() const { return tess_ != nullptr; }

    // Queues a contour for the next tessellation (the points are copied). Contours with non-finite
    // coordinates are left out: the library cannot order them.
    void AddContour(const glm::dvec2* points, size_t count);

    // Tessellates the queued contours and forgets them. False when the library reports an error.
    [[nodiscard]] bool TessellateBoundaries(Winding winding, TessBoundaries& out);
    [[nodiscard]] bool TessellateTriangles(Winding winding, std::vector<glm::dvec2>& vertices, std::vector<uint32_t>& indices);

    struct Vertex {
        double coords[3];
        int32_t out;  // index in the triangle output, -1 until emitted
    };
    // What the library's callbacks write into during one tessellation.
    struct Output;

private:
    [[nodiscard]] bool Run(Winding winding, bool boundaryOnly, Output& out);
    // Drops the queued contours (keeping the storage for the next tessellation); always false.
    bool Forget();

    GLUtesselator* tess_ = nullptr;
    // The queued contours' vertices, one after another, and where each contour ends. The library
    // holds their addresses only while it runs, when nothing is added to them.
    std::vector<Vertex> vertices_;
    std::vector<size_t> contourEnds_;
    // Intersection vertices the library asks for while it runs; a deque keeps their addresses.
    std::deque<Vertex> combined_;
};

}  // namespace talvo::geometry
