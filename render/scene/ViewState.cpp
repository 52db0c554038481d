/*
 * Builds, for one render, the camera matrices and two culling inputs: the canvas rectangle the
 * camera sees and the world length of two pixels. Both are derived from the projection once, in
 * the constructor.
 */
#include "render/scene/ViewState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/scene/Projection.h"

namespace talvo::render {

namespace {

// The canvas under the four corners of clip space at the depth that view depth 1 projects to.
TBounds2D<double> VisibleRegion(const glm::dmat4& projection, const glm::dmat4& viewProjection) {
    const glm::dmat4 inverse = InverseMatrix4(viewProjection);
    // The NDC depth of the view-space point (0, 0, 1): with z = w = 1, clip z is P[2][2] + P[3][2]
    // and clip w is P[2][3] + P[3][3]. For an orthographic projection clip w is 1, so the depth is
    // P[2][2] + P[3][2].
    const double depth = (projection[2][2] + projection[3][2]) / (projection[2][3] + projection[3][3]);
    TBounds2D<double> region;
    for (double cy : {-1.0, 1.0}) {
        for (double cx : {-1.0, 1.0}) {
            const glm::dvec4 q = inverse * glm::dvec4(cx, cy, depth, 1.0);
            // Perspective divide; w is 1 for an orthographic camera.
            const glm::dvec2 p(q.x / q.w, q.y / q.w);
            // A singular camera sees nothing; its corners would only smear NaN and infinities.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
            region.Extend(p);
        }
    }
    return region;
}

double SizeThreshold(const glm::dmat4& projection, const glm::vec4& viewport) {
    // Pixels spanned by one world unit times two, per axis, since NDC spans 2; the larger axis
    // gives the smaller threshold. Example: P[0][0] = 0.01 and width 800 give k = 8, 4 pixels per
    // unit, threshold 0.5.
    const float k = std::max(float(std::abs(projection[0][0]) * double(viewport[2])),
                             float(std::abs(projection[1][1]) * double(viewport[3])));
    // Also catches NaN, which fails the comparison.
    if (!(k > 0.0f)) return std::numeric_limits<double>::infinity();
    return 2.0f / (k * 0.5f);
}

}  // namespace

// sizeThreshold reads the member viewport, already in pixels, and viewProjection reads view and
// projection; this relies on those members being declared before the ones that use them.
ViewState::ViewState(const ViewParams& params, float scale)
    : viewport(params.viewport * scale),
      view(params.camera.GetViewMatrix()),
      projection(params.camera.GetProjectionMatrix()),
      viewProjection(projection * view),
      visibleRegion(VisibleRegion(projection, viewProjection)),
      sizeThreshold(SizeThreshold(projection, viewport)),
      contentScale(scale),
      time(params.time) {
    // Column 3 of `view` holds its translation; only x, y and z are kept.
    cameraOffset = -glm::dvec3(view[3]);
    viewAxis = glm::dvec3(view[2]);
}

}  // namespace talvo::render
