/*
 * Implements the camera's math: a view centred at (px, py), sx by sy world units in size and
 * turned by r degrees, mapped to normalized device coordinates where the view's edges lie at -1
 * and 1, and from there to a viewport in pixels. Each world-to-screen helper passes through NDC,
 * and each screen-to-world helper comes back the same way. The delta variants skip the translation
 * and the viewport offset, so they suit vectors rather than points.
 */
#include "viewer/camera/Camera.h"

#include <cmath>

namespace talvo::viewer {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

struct Turn {
    double c;
    double s;
};

// The sign flips the turn, so the same helper serves both directions of rotation.
Turn TurnOf(float degrees, double sign) {
    const double angle = static_cast<double>(degrees) * (sign * kRadiansPerDegree);
    return {std::cos(angle), std::sin(angle)};
}

}  // namespace

float Camera::NormalizeRotation(float degrees) {
    // NaN fails both comparisons, so it passes straight through here, along with every value
    // already in [0, 360).
    if (!(degrees >= 360.0f || degrees < 0.0f)) return degrees;
    if (!std::isfinite(degrees)) return NAN;
    // The remainder is exact in double for every float, however many turns it holds.
    double wrapped = std::fmod(static_cast<double>(degrees), 360.0);
    // fmod keeps the sign of its dividend: -90 gives -90, which becomes 270.
    if (wrapped < 0.0) wrapped += 360.0;
    const float result = static_cast<float>(wrapped);
    // A value just below zero rounds up to a whole turn in single precision; that turn is 0.
    return result >= 360.0f ? 0.0f : result;
}

void Camera::Zoom(double factor) {
    // A factor of 2 halves the visible width and height, so the view shows half as much.
    const double k = 1.0 / factor;
    sx *= k;
    sy *= k;
}

TBounds2D<double> Camera::GetBounds() const {
    // The bounds are the axis-aligned box around the four turned corners: sx 4, sy 2 and r 90 give
    // a box 2 wide and 4 high.
    const Turn t = TurnOf(r, 1.0);
    const glm::dvec2 halves[4] = {{-sx / 2, -sy / 2}, {sx / 2, -sy / 2}, {sx / 2, sy / 2}, {-sx / 2, sy / 2}};
    TBounds2D<double> bounds;
    for (const glm::dvec2& h : halves) bounds.Extend(glm::dvec2(px + (h.x * t.c - h.y * t.s), py + (h.x * t.s + h.y * t.c)));
    return bounds;
}

glm::vec2 Camera::WorldDeltaToNDC(glm::dvec2 d) const {
    const Turn t = TurnOf(r, 1.0);
    // Scaling by 2/sx maps half the view width to 1: with sx 200 and r 0, a d.x of 100 gives 1.
    return {static_cast<float>((2.0 / sx) * (d.x * t.c - d.y * t.s)),
            static_cast<float>((2.0 / sy) * (d.y * t.c + d.x * t.s))};
}

glm::vec2 Camera::WorldToNDC(glm::dvec2 world) const { return WorldDeltaToNDC(world - GetPosition()); }

glm::dvec2 Camera::NDCDeltaToWorld(glm::vec2 n) const {
    const Turn t = TurnOf(r, -1.0);
    // Half the view size times the NDC offset gives the world offset before turning, so n (1, 1)
    // with r 0 is (sx/2, sy/2).
    const glm::dvec2 a(sx * 0.5 * n.x, sy * 0.5 * n.y);
    return {t.c * a.x - t.s * a.y, t.c * a.y + t.s * a.x};
}

glm::dvec2 Camera::NDCToWorld(glm::vec2 ndc) const { return GetPosition() + NDCDeltaToWorld(ndc); }

bool Camera::operator==(const Camera& o) const {
    // Exact comparison of all five fields; a NaN in any of them makes a camera unequal even to
    // itself.
    return px == o.px && py == o.py && sx == o.sx && sy == o.sy && r == o.r;
}

std::ostream& operator<<(std::ostream& out, const Camera& c) {
    return out << "Camera(px=" << c.px << ", py=" << c.py << ", r=" << c.r << ", sx=" << c.sx << ", sy=" << c.sy
               << ")";
}

glm::vec2 NDCToScreen(glm::vec2 n, const Rect2i& vp) {
    // -1 maps to vp.x and 1 to vp.x plus the width: width 1280 at x 0 puts n.x 0 at 640. No flip
    // of y is applied.
    return {static_cast<float>(vp.x) + static_cast<float>(vp.width) * ((n.x + 1.0f) * 0.5f),
            static_cast<float>(vp.y) + static_cast<float>(vp.height) * ((n.y + 1.0f) * 0.5f)};
}

glm::vec2 NDCDeltaToScreen(glm::vec2 v, const Rect2i& vp) {
    return {static_cast<float>(vp.width) * (v.x * 0.5f), static_cast<float>(vp.height) * (v.y * 0.5f)};
}

glm::vec2 ScreenToNDC(glm::vec2 p, const Rect2i& vp) {
    // A viewport of zero width or height yields infinities or NaN here.
    return {(p.x - static_cast<float>(vp.x)) * 2.0f / static_cast<float>(vp.width) - 1.0f,
            (p.y - static_cast<float>(vp.y)) * 2.0f / static_cast<float>(vp.height) - 1.0f};
}

glm::vec2 ScreenDeltaToNDC(glm::vec2 v, const Rect2i& vp) {
    return {v.x * 2.0f / static_cast<float>(vp.width), v.y * 2.0f / static_cast<float>(vp.height)};
}

glm::vec2 WorldToScreen(glm::dvec2 world, const Camera& camera, const Rect2i& viewport) {
    return NDCToScreen(camera.WorldToNDC(world), viewport);
}

glm::vec2 WorldDeltaToScreen(glm::dvec2 vector, const Camera& camera, const Rect2i& viewport) {
    return NDCDeltaToScreen(camera.WorldDeltaToNDC(vector), viewport);
}

glm::dvec2 ScreenToWorld(glm::vec2 screen, const Camera& camera, const Rect2i& viewport) {
    return camera.NDCToWorld(ScreenToNDC(screen, viewport));
}

glm::dvec2 ScreenDeltaToWorld(glm::vec2 vector, const Camera& camera, const Rect2i& viewport) {
    return camera.NDCDeltaToWorld(ScreenDeltaToNDC(vector, viewport));
}

}  // namespace talvo::viewer
