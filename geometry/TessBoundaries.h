#pragma once
// Boundary contours of a fill region as the tessellator reports them: one vertex array and, per
// boundary, its first vertex and vertex count.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace talvo::geometry {

struct TessBoundaries {
    struct Element {
        int32_t first;
        int32_t count;
    };
    std::vector<glm::dvec2> vertices;
    std::vector<Element> elements;
};

}  // namespace talvo::geometry
