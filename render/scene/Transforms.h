#pragma once
// Points and bounds under 2D affine transforms, and 3 x 3 fill matrices widened to 4 x 4.

#include <cstddef>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "foundation/types/Affine2D.h"
#include "foundation/types/Bounds2D.h"

namespace talvo::render {

void TransformPoints(const Affine2D& t, std::size_t count, const glm::vec2* in, glm::dvec2* out);
// Through Affine2D::Inverse: a singular transform gives non-finite points.
void InverseTransformPoints(const Affine2D& t, std::size_t count, const glm::dvec2* in, glm::vec2* out);

// The axis-aligned bounds of the four corners of `b` mapped by the transform.
TBounds2D<double> TransformBounds(const Affine2D& t, const TBounds2D<float>& b);
TBounds2D<float> InverseTransformBounds(const Affine2D& t, const TBounds2D<double>& b);
// The same under the affine part of a column-major 3 x 3 matrix: x' = m0 x + m3 y + m6, y' = m1 x + m4 y + m7.
TBounds2D<float> TransformRect(const TBounds2D<float>& b, const glm::mat3& m);

// Columns (m0, m1, m2, 0), (m3, m4, m5, 0), (0, 0, 1, 0), (m6, m7, 0, 1); m8 is not read.
glm::mat4 Matrix3ToMatrix4(const glm::mat3& m);

}  // namespace talvo::render
