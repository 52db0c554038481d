/*
 * Implements the affine transform's builders and local-frame edits. Rotate, Scale and Shear
 * rebuild only the columns of the linear part and leave the translation alone, while Translate
 * only moves the offset, carrying the step through the linear part. ToMatrix3 and ToMatrix4 lay
 * the result out column-major for homogeneous use.
 */
#define GLM_ENABLE_EXPERIMENTAL
#include "foundation/types/Affine2D.h"

#include <cmath>

#include <glm/gtx/string_cast.hpp>

namespace talvo {

Affine2D Affine2D::FromTranslationScaleRotation(glm::dvec2 t, glm::dvec2 s, double angle) {
    double c = std::cos(angle), sn = std::sin(angle);
    // The columns are (s.x*cos, s.x*sin) and (-s.y*sin, s.y*cos), which is the rotation times
    // diag(s).
    return Affine2D(glm::dmat2(s.x * c, s.x * sn, -s.y * sn, s.y * c), t);
}

Affine2D Affine2D::Inverse() const {
    const glm::dmat2& m = linear;
    double invDet = 1.0 / (m[0][0] * m[1][1] - m[1][0] * m[0][1]);
    glm::dmat2 inv(m[1][1] * invDet, -m[0][1] * invDet, -m[1][0] * invDet, m[0][0] * invDet);
    // The inverse offset is -inv*t, so the inverse maps back: inv*(linear*p + t) - inv*t = p.
    return Affine2D(inv, -(inv * translation));
}

void Affine2D::Rotate(double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    glm::dvec2 c0 = linear[0], c1 = linear[1];
    linear[0] = c * c0 + s * c1;
    linear[1] = -s * c0 + c * c1;
}

void Affine2D::Translate(glm::dvec2 t) { translation = linear * t + translation; }

void Affine2D::Scale(glm::dvec2 s) {
    linear[0] *= s.x;
    linear[1] *= s.y;
}

void Affine2D::Shear(glm::dvec2 k) {
    glm::dvec2 c0 = linear[0], c1 = linear[1];
    linear[0] = c0 + k.x * c1;
    linear[1] = c1 + k.y * c0;
}

glm::dmat3 Affine2D::ToMatrix3() const {
    return glm::dmat3(glm::dvec3(linear[0], 0.0), glm::dvec3(linear[1], 0.0), glm::dvec3(translation, 1.0));
}

glm::dmat4 Affine2D::ToMatrix4() const {
    return glm::dmat4(glm::dvec4(linear[0], 0.0, 0.0), glm::dvec4(linear[1], 0.0, 0.0), glm::dvec4(0.0, 0.0, 1.0, 0.0),
                      glm::dvec4(translation, 0.0, 1.0));
}

std::ostream& operator<<(std::ostream& out, const Affine2D& t) {
    return out << glm::to_string(t.linear) << ", " << glm::to_string(t.translation);
}

}  // namespace talvo
