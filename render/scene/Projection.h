#pragma once
// Projection of lengths, areas and points between the canvas, clip space and the viewport, and their
// inverses. Viewports are {x, y, width, height} with y running down.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace talvo::render {

struct ViewState;

// The pixel offset that the vector `p` spans under `m` (the translation does not enter):
// (0.5 W (m0 x + m4 y) / d, -0.5 H (m1 x + m5 y) / d) with d = m3 x + m7 y + m15.
glm::vec2 ProjectVector(glm::vec2 p, const glm::mat4& m, const ViewState& view);
// Pixel lengths of the x and y edges of a box of `size`.
glm::vec2 ProjectedExtent(glm::vec2 size, const glm::mat4& m, const ViewState& view);
// Pixel area of the parallelogram the box's edges project to.
float ProjectedArea(glm::vec2 size, const glm::mat4& m, const ViewState& view);
// Pixels per unit along the longer projected axis, dividing by m15 alone.
float ProjectedUnitScale(const glm::mat4& m, const ViewState& view);

glm::vec2 ProjectToViewport(glm::vec3 p, const glm::dmat4& m, const glm::vec4& viewport);
glm::vec2 NdcToViewport(glm::vec2 ndc, const glm::vec4& viewport);
glm::vec2 ViewportToNdc(int px, int py, const glm::vec4& viewport);
// The point at clip depth 0 under the screen point, without the perspective divide.
glm::vec3 UnprojectPoint(glm::vec2 screen, const glm::dmat4& m, const glm::vec4& viewport);
glm::vec3 PerspectiveDivide(const glm::vec4& p);
// By cofactors and 1 / determinant: a singular matrix gives non-finite elements.
glm::dmat4 InverseMatrix4(const glm::dmat4& m);

}  // namespace talvo::render
