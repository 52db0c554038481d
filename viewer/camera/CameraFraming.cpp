/*
 * Converts between the viewer's camera and other forms of a view: the renderer's parameters,
 * letter-boxed viewport rectangles, sizes grown to an aspect, and cameras built from a box, a
 * similarity placement or a centre, zoom and rotation. Every function is a pure calculation from
 * its arguments.
 */
#include "viewer/camera/CameraFraming.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace talvo::viewer {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Truncation towards zero that stays defined for any float: NaN gives 0, and values beyond int32
// saturate (a window never comes near either, but an aspect ratio read from a document might).
int32_t TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Clamps to [1, INT32_MAX], so a fitted side is never zero, negative or beyond int32.
int32_t AtLeastOne(int64_t value) {
    if (value < 1) return 1;
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(value);
}

}  // namespace

render::ViewParams MakeRenderCamera(const Camera& camera, const Rect2i& viewport) {
    render::ViewParams params;
    params.camera.position = glm::dvec3(camera.px, camera.py, 0.0);
    params.camera.angles = glm::vec3(-camera.r, 0.0f, 0.0f);
    params.camera.SetOrthographic(-camera.sx / 2, camera.sx / 2, camera.sy / 2, -camera.sy / 2, -50000.0, 50000.0);
    params.viewport = glm::vec4(static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                                static_cast<float>(viewport.width), static_cast<float>(viewport.height));
    return params;
}

Rect2i FitRectToAspect(const Rect2i& r, float aspect) {
    // With r = 1920 x 1080 (q about 1.78) and aspect 1, the width shrinks to 1080 and x moves
    // right by 420. With aspect 2, the height becomes 960 and y moves down by 60.
    const float q = static_cast<float>(r.width) / static_cast<float>(r.height);
    Rect2i fitted = r;
    if (aspect < q) {
        fitted.width = AtLeastOne(TruncateToInt(static_cast<float>(r.height) * aspect));
        // The leftover is taken in 64 bits so that a side near the int32 limits does not overflow
        // before halving.
        fitted.x = static_cast<int32_t>(r.x + (static_cast<int64_t>(r.width) - fitted.width) / 2);
    } else {
        fitted.height = AtLeastOne(TruncateToInt(static_cast<float>(r.width) / aspect));
        fitted.y = static_cast<int32_t>(r.y + (static_cast<int64_t>(r.height) - fitted.height) / 2);
    }
    // A window with no height or width keeps its side, which still becomes one pixel.
    fitted.width = AtLeastOne(fitted.width);
    fitted.height = AtLeastOne(fitted.height);
    return fitted;
}

Rect2i FitRectToSize(const Rect2i& r, Size2i size) {
    const int64_t a = size.width, b = size.height;
    if (a <= 0 || b <= 0) return r;
    Rect2i fitted = r;
    // Compares a / b with width / height by cross-multiplying in 64 bits: 4:3 in 1920 x 1080 gives
    // 4320 < 5760, so the width becomes 4 * 1080 / 3 = 1440 and x moves by 240.
    if (a * r.height < b * r.width) {
        fitted.width = AtLeastOne(a * r.height / b);
        fitted.x = static_cast<int32_t>(r.x + (static_cast<int64_t>(r.width) - fitted.width) / 2);
    } else {
        fitted.height = AtLeastOne(b * r.width / a);
        fitted.y = static_cast<int32_t>(r.y + (static_cast<int64_t>(r.height) - fitted.height) / 2);
    }
    return fitted;
}

glm::dvec2 ExpandToAspect(glm::dvec2 size, glm::dvec2 aspectSize) {
    // Keeps the side that already overfills the aspect: 100 x 100 going to 16:9 fails the test
    // (900 < 1600) and grows to about 177.8 x 100.
    if (size.x * aspectSize.y > size.y * aspectSize.x) return {size.x, size.x * aspectSize.y / aspectSize.x};
    return {size.y * aspectSize.x / aspectSize.y, size.y};
}

glm::dvec2 ExpandToAspectRatio(glm::dvec2 size, float ratio) {
    const double r = ratio;
    if (size.x > size.y * r) return {size.x, size.x / r};
    return {size.y * r, size.y};
}

Camera CameraForBounds(const TBounds2D<double>& box, float aspect) {
    Camera camera;
    camera.SetPosition(box.GetCenter());
    camera.SetRotation(0.0f);
    camera.SetSize(ExpandToAspectRatio(box.GetSize(), aspect));
    return camera;
}

Camera CameraForBox(const SimilarityTransform& placement, const TBounds2D<double>& box) {
    Camera camera;
    camera.SetPosition(placement.Apply(box.GetCenter()));
    // The placement's rotation is in radians; the camera's is in degrees with the opposite sign.
    camera.SetRotation(static_cast<float>(-placement.rotation * kDegreesPerRadian));
    camera.SetSize(box.GetSize() * placement.scale);
    return camera;
}

Camera CameraForOrientedBox(const OrientedBox& box) { return CameraForBox(box.GetTransform(), box.GetRect()); }

Camera CameraForViewport(const ViewPlacement& view, Size2i viewportSize) {
    Camera camera;
    camera.SetPosition({view.centerX, view.centerY});
    camera.SetRotation(static_cast<float>(view.rotation));
    // Viewport pixels divided by pixels per world unit: 1920 pixels at zoom 2 show 960 world
    // units.
    camera.SetSize({viewportSize.width / view.zoom, viewportSize.height / view.zoom});
    return camera;
}

SimilarityTransform MakeCameraTransform(const Camera& camera, const Rect2i& viewport) {
    // The scale is pixels per world unit across the width, for example 1920 / 960 = 2; the
    // rotation goes from degrees to radians with its sign kept.
    return SimilarityTransform(camera.px, camera.py, viewport.width / camera.sx,
                               static_cast<double>(camera.r) / kDegreesPerRadian);
}

}  // namespace talvo::viewer
