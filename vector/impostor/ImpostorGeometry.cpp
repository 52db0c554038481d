/*
 * Computes an impostor's pixel size and the model-space rectangle it covers from the model's
 * bounds, and holds the sizing helpers used by the impostor requests and the picture converter:
 * the view rectangle, a picture height for a given width, render-target sizes and row flipping.
 */
#include "vector/impostor/ImpostorGeometry.h"

#include <algorithm>
#include <cmath>

#include "image/data/PixelOps.h"

namespace talvo::xvg {

ImpostorGeometry ComputeImpostorGeometry(const TBounds2D<float>& modelBounds) {
    ImpostorGeometry g;
    const float w = modelBounds.GetWidth(), h = modelBounds.GetHeight();
    // Written negated so NaN sizes fail too; such bounds keep the default 256x256 picture, and the
    // size is clamped at 0.
    if (!(w > 0.0f && h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) {
        g.size = glm::vec2(std::max(w, 0.0f), std::max(h, 0.0f));
        return g;
    }
    const float aspect = w / h;
    if (aspect > 1.0f) {
        // The longer side keeps 256 pixels, and the shorter side rounds up so it never drops below
        // 1.
        g.pixelSize.y = std::max(1, static_cast<int32_t>(std::ceil(kImpostorMaxPixels / aspect)));
    } else {
        g.pixelSize.x = std::max(1, static_cast<int32_t>(std::ceil(aspect * kImpostorMaxPixels)));
    }
    const float pw = static_cast<float>(g.pixelSize.x), ph = static_cast<float>(g.pixelSize.y);
    // Widens the tighter axis so the size has the picture's aspect and still covers the bounds:
    // 300x100 gives 256x86 pixels, and since 86*300 > 256*100, the size becomes 300 x 100.78.
    g.size = ph * w > pw * h ? glm::vec2(w, ph * w / pw) : glm::vec2(pw * h / ph, h);
    return g;
}

TBounds2D<float> ImpostorViewRect(glm::vec2 centre, glm::vec2 size) {
    return TBounds2D<float>(centre - size / 2.0f, centre + size / 2.0f);
}

int32_t PictureHeightForWidth(int32_t width, const TBounds2D<float>& bounds) {
    const double aspect = static_cast<double>(bounds.GetWidth()) / bounds.GetHeight();
    const double height = width / aspect;
    // Zero height makes the aspect infinite or NaN, and such results give 0.
    if (!std::isfinite(height) || height < 0.0 || height > static_cast<double>(INT32_MAX)) return 0;
    return static_cast<int32_t>(height);
}

glm::ivec2 TargetSizeFor(std::optional<glm::ivec2> current, int32_t w, int32_t h) {
    if (current && current->x >= w && current->y >= h) return *current;
    return glm::ivec2(w, h);
}

void PutTopRowFirst(image::ImageData& pixels, RowOrder order) {
    // `stride / 4` gives the row length in 4-byte pixels.
    if (order == RowOrder::BottomUp) image::FlipRows(pixels.Pixels(), pixels.stride / 4, pixels.height);
}

}  // namespace talvo::xvg
