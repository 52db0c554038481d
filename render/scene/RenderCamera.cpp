/*
 * Stores the camera's viewing volume and builds its view and projection matrices. The setters only
 * record the six planes and the projection kind. GetProjectionMatrix reads them afresh on each
 * call, so a changed volume shows in the next matrix with nothing to invalidate. Both projection
 * branches get their per-axis terms from MapAxis.
 */
#include "render/scene/RenderCamera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "geometry/ArcGeometry.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

namespace {

// The scale and offset that map [lo, hi] onto [-1, 1] (times `numerator` / 2 for the scale): both 0
// when the interval has no usable extent.
struct AxisMap {
    double scale = 0.0;
    double offset = 0.0;
};

// Example with lo = -1, hi = 3 and numerator 2: inverse is 0.25, scale 0.5 and offset -0.5, so x *
// 0.5 - 0.5 takes -1 to -1 and 3 to 1. When lo equals hi (or either is NaN), the inverse is not
// finite and both terms come back 0.
AxisMap MapAxis(double lo, double hi, double numerator) {
    const double inverse = 1.0 / (hi - lo);
    if (!std::isfinite(inverse)) return {};
    return {numerator * inverse, -(hi + lo) * inverse};
}

}  // namespace

void RenderCamera::SetOrthographic(double l, double r, double b, double t, double n, double f) {
    left = l, right = r, bottom = b, top = t, near = n, far = f;
    projectionKind = ProjectionKind::Orthographic;
}

void RenderCamera::SetFrustum(double l, double r, double b, double t, double n, double f) {
    left = l, right = r, bottom = b, top = t, near = n, far = f;
    projectionKind = ProjectionKind::Frustum;
}

void RenderCamera::SetPerspective(double aspect, double angleDegrees, double n, double f) {
    // Example: aspect 2, angle 45 degrees and n 1 give e = 1, so the volume is left -2, right 2,
    // bottom 1, top -1.
    const double e = n * std::tan(angleDegrees * kDegreesToRadians);
    SetFrustum(-aspect * e, aspect * e, e, -e, n, f);
}

void RenderCamera::GetVolume(double& l, double& r, double& b, double& t, double& n, double& f) const {
    l = left, r = right, b = bottom, t = top, n = near, f = far;
}

glm::dmat4 RenderCamera::GetViewMatrix() const {
    const double toRadians = kDegreesToRadians;
    glm::dmat4 m(1.0);
    // glm::rotate multiplies on the right, so a point is first translated, then turned about y,
    // then x and last z; the float angles are widened to double before scaling.
    m = glm::rotate(m, -double(angles[0]) * toRadians, glm::dvec3(0.0, 0.0, 1.0));
    m = glm::rotate(m, -double(angles[1]) * toRadians, glm::dvec3(1.0, 0.0, 0.0));
    m = glm::rotate(m, -double(angles[2]) * toRadians, glm::dvec3(0.0, 1.0, 0.0));
    return glm::translate(m, -position);
}

glm::dmat4 RenderCamera::GetProjectionMatrix() const {
    // Elements left unset stay 0. In the frustum branch this leaves m[3][3] at 0, so the clip w is
    // the eye z taken through m[2][3].
    glm::dmat4 m(0.0);  // m[column][row]
    if (projectionKind == ProjectionKind::Orthographic) {
        const AxisMap x = MapAxis(left, right, 2.0);
        const AxisMap y = MapAxis(bottom, top, 2.0);
        const AxisMap z = MapAxis(near, far, 2.0);
        m[0][0] = x.scale;
        m[1][1] = y.scale;
        m[2][2] = z.scale;
        m[3][0] = x.offset;
        m[3][1] = y.offset;
        m[3][2] = z.offset;
        m[3][3] = 1.0;
    } else {
        // For the frustum the x and y scales are 2n / (r - l) and 2n / (t - b). Example: near 1, l
        // -2, r 2 gives scale 0.5 and offset 0.
        const AxisMap x = MapAxis(left, right, 2.0 * near);
        const AxisMap y = MapAxis(bottom, top, 2.0 * near);
        const AxisMap z = MapAxis(near, far, 1.0);
        m[0][0] = x.scale;
        m[1][1] = y.scale;
        m[2][0] = x.offset;
        m[2][1] = y.offset;
        // (f + n) / (f - n) and -2fn / (f - n).
        m[2][2] = -z.offset;
        // z.scale is 1 / (f - n), and both z terms become 0 when near equals far.
        m[3][2] = -2.0 * far * near * z.scale;
        m[2][3] = 1.0;
    }
    return m;
}

}  // namespace talvo::render
