/*
 * Converts between object, clip, normalised device and viewport pixel coordinates with glm
 * matrices, indexed m[column][row]. The vector projections apply only the linear part of a matrix
 * and divide by its w row. This gives pixel lengths and areas of object-space sizes, with pixel y
 * growing downward.
 */
#include "render/scene/Projection.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "render/scene/ViewState.h"

namespace talvo::render {

namespace {

// Half the viewport size maps the normalised span of 2 to pixels, and y is negated for downward
// pixels. For example, with an identity matrix, a width of 800, p = (1,0) and a divisor of 1, the
// result is (400,0).
glm::vec2 ProjectLinear(glm::vec2 p, const glm::mat4& m, const ViewState& view, float divisor) {
    return glm::vec2(0.5f * view.viewport[2] * (m[0][0] * p.x + m[1][0] * p.y) / divisor,
                     -0.5f * view.viewport[3] * (m[0][1] * p.x + m[1][1] * p.y) / divisor);
}

}  // namespace

glm::vec2 ProjectVector(glm::vec2 p, const glm::mat4& m, const ViewState& view) {
    // The divisor is the w of point p at z = 0, so perspective shrinks the vector with distance.
    return ProjectLinear(p, m, view, m[0][3] * p.x + m[1][3] * p.y + m[3][3]);
}

glm::vec2 ProjectedExtent(glm::vec2 size, const glm::mat4& m, const ViewState& view) {
    return glm::vec2(glm::length(ProjectVector(glm::vec2(size.x, 0.0f), m, view)),
                     glm::length(ProjectVector(glm::vec2(0.0f, size.y), m, view)));
}

float ProjectedArea(glm::vec2 size, const glm::mat4& m, const ViewState& view) {
    const glm::vec2 u = ProjectVector(glm::vec2(size.x, 0.0f), m, view);
    const glm::vec2 v = ProjectVector(glm::vec2(0.0f, size.y), m, view);
    // The cross product's magnitude is the area of the projected parallelogram.
    return std::abs(u.x * v.y - u.y * v.x);
}

float ProjectedUnitScale(const glm::mat4& m, const ViewState& view) {
    // Divides by m[3][3] only, the w at the origin, and takes the larger axis scale.
    return std::max(glm::length(ProjectLinear(glm::vec2(1.0f, 0.0f), m, view, m[3][3])),
                    glm::length(ProjectLinear(glm::vec2(0.0f, 1.0f), m, view, m[3][3])));
}

glm::vec2 ProjectToViewport(glm::vec3 p, const glm::dmat4& m, const glm::vec4& viewport) {
    const glm::dvec4 clip = m * glm::dvec4(glm::dvec3(p), 1.0);
    return NdcToViewport(glm::vec2(clip.x / clip.w, clip.y / clip.w), viewport);
}

glm::vec2 NdcToViewport(glm::vec2 ndc, const glm::vec4& viewport) {
    // With viewport (0,0,800,600), NDC (0,0) maps to (400,300), and NDC y = 1 maps to pixel row 0.
    return glm::vec2((ndc.x + 1.0f) * 0.5f * viewport[2] + viewport[0], (1.0f - ndc.y) * 0.5f * viewport[3] + viewport[1]);
}

glm::vec2 ViewportToNdc(int px, int py, const glm::vec4& viewport) {
    return glm::vec2((float(px) - viewport[0]) * 2.0f / viewport[2] - 1.0f,
                     -((float(py) - viewport[1]) * 2.0f / viewport[3] - 1.0f));
}

glm::vec3 UnprojectPoint(glm::vec2 screen, const glm::dmat4& m, const glm::vec4& viewport) {
    const float u = (screen.x - viewport[0]) * 2.0f / viewport[2] - 1.0f;
    const float v = (screen.y - viewport[1]) * -2.0f / viewport[3] + 1.0f;
    // Maps to NDC as ViewportToNdc does, then back through the inverse matrix at NDC depth 0.
    return glm::vec3(glm::dvec3(InverseMatrix4(m) * glm::dvec4(u, v, 0.0, 1.0)));
}

glm::vec3 PerspectiveDivide(const glm::vec4& p) {
    return glm::vec3(p.x / p.w, p.y / p.w, p.z / p.w);
}

glm::dmat4 InverseMatrix4(const glm::dmat4& m) {
    return glm::inverse(m);
}

}  // namespace talvo::render
