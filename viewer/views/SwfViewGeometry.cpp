/*
 * Computes where SWF content is placed purely from bounds and options, without touching the scene.
 * SwfViews.cpp feeds these results into the content entity's bounds, the group transform and the
 * link lookup.
 */
#include "viewer/views/SwfViewGeometry.h"

#include <cmath>

#include <glm/matrix.hpp>

namespace talvo::viewer {
namespace {

// Truncates toward zero on the 1/20 grid: 3.47 becomes 3.45, and −3.47 becomes −3.45.
float SnapToTwips(float x) { return std::trunc(x * 20.0f) / 20.0f; }

}  // namespace

glm::vec2 SwfContentOffset(const TBounds2D<float>& modelBounds, const SwfObjectFrame& object,
                           const SwfPlacementOptions& options) {
    if (modelBounds.IsEmpty()) return glm::vec2(0.0f);
    const glm::vec2 scale(object.scale);
    glm::vec2 offset;
    if (options.swfCompatibility) {
        // Centres on the model's own bounds, scaled: bounds (10, 20)-(110, 70) at scale 1 give
        // (60, 45).
        offset = modelBounds.min + 0.5f * scale * modelBounds.GetSize();
    } else {
        // The given origin, or else the model bounds' corner, plus half the object's scaled size.
        const glm::vec2 origin = options.origin ? glm::vec2(static_cast<float>(options.origin->first),
                                                            static_cast<float>(options.origin->second))
                                                : modelBounds.min;
        offset = origin + 0.5f * scale * glm::vec2(object.size);
    }
    if (options.snapToTwips) offset = glm::vec2(SnapToTwips(offset.x), SnapToTwips(offset.y));
    return offset;
}

TBounds2D<float> SwfSourceRect(const std::optional<std::pair<double, double>>& origin, const TBounds2D<float>& bounds) {
    if (origin) {
        const glm::vec2 o(static_cast<float>(origin->first), static_cast<float>(origin->second));
        const TBounds2D<float> rect(o, o + glm::vec2(bounds.GetWidth(), bounds.GetHeight()));
        // Origin (5, 5) with bounds 100 × 50 shows (5, 5)-(105, 55); an area under 1 falls back to
        // the unit rectangle.
        if (rect.GetArea() >= 1.0f) return rect;
    }
    return TBounds2D<float>(glm::vec2(0.0f), glm::vec2(1.0f));
}

SwfLoadedPlacement SwfPlacementAfterLoad(const TBounds2D<float>& modelBounds, const TBounds2D<float>& contentBounds,
                                         const SwfObjectFrame& object, const SwfPlacementOptions& options) {
    SwfLoadedPlacement placement;
    if (object.mask) {
        placement.contentOffset = object.mask->GetCenter();
        placement.bounds = *object.mask;
    } else {
        placement.contentOffset = SwfContentOffset(modelBounds, object, options);
        placement.bounds = contentBounds;
    }
    // Empty bounds are left unshifted, so they stay empty.
    if (!placement.bounds.IsEmpty()) {
        placement.bounds.min -= placement.contentOffset;
        placement.bounds.max -= placement.contentOffset;
    }
    return placement;
}

std::string FindSwfLinkAt(const std::vector<SwfLinkArea>& areas, glm::dvec2 point) {
    for (const SwfLinkArea& area : areas) {
        for (const SwfLinkArea::Target& target : area.targets) {
            const Affine2D& t = target.transform;
            if (glm::determinant(t.linear) == 0.0) continue;  // drawn as nothing, holds nothing
            // The point is taken into the entity's local frame and compared with its bounds. Areas
            // are tried in order, so the first one containing the point wins.
            const glm::dvec2 p = t.Inverse().TransformPoint(point);
            const TBounds2D<float>& b = target.bounds;
            if (p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y) return area.url;
        }
    }
    return {};
}

}  // namespace talvo::viewer
