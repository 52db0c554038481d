#pragma once
// Where a SWF object's content stands: the offset that puts its content on the object's origin,
// the rectangle of the model it shows, its bounds once loaded, and which link area lies under a
// point. Pure geometry, shared by the SWF views of canvas objects and background layers.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/types/Affine2D.h"
#include "foundation/types/Bounds2D.h"

namespace talvo::viewer {

// What the object gives its content: its document size and scales, and an optional mask
// rectangle in the content's own units.
struct SwfObjectFrame {
    glm::dvec2 size{0.0};
    glm::dvec2 scale{1.0};
    std::optional<TBounds2D<float>> mask;
};

struct SwfPlacementOptions {
    std::optional<std::pair<double, double>> origin;  // the content's origin in the document
    bool swfCompatibility = false;  // centre the content on its own bounds
    bool snapToTwips = false;       // the offset on the 1/20 grid
};

// Subtracted from the content's coordinates to put it on the object's origin; (0, 0) for a model
// without bounds.
glm::vec2 SwfContentOffset(const TBounds2D<float>& modelBounds, const SwfObjectFrame& object,
                           const SwfPlacementOptions& options);

// The part of the model the object shows: from the origin, the size of `bounds`, when that has an
// area of at least 1; (0, 0) to (1, 1) otherwise.
TBounds2D<float> SwfSourceRect(const std::optional<std::pair<double, double>>& origin, const TBounds2D<float>& bounds);

struct SwfLoadedPlacement {
    glm::vec2 contentOffset{0.0f};
    TBounds2D<float> bounds;
};
// Once the model has loaded: a masked object shows its mask rectangle centred on its origin,
// another its content's bounds moved by the content offset.
SwfLoadedPlacement SwfPlacementAfterLoad(const TBounds2D<float>& modelBounds, const TBounds2D<float>& contentBounds,
                                         const SwfObjectFrame& object, const SwfPlacementOptions& options);

// One link of the content: its URL and the entities that carry it, each by its transform in the
// content's frame and its local bounds.
struct SwfLinkArea {
    struct Target {
        Affine2D transform;
        TBounds2D<float> bounds;
    };
    std::string url;
    std::vector<Target> targets;
};

// The URL of the first area one of whose entities holds the point (edges included); empty when
// none does. The point is in the content's frame.
std::string FindSwfLinkAt(const std::vector<SwfLinkArea>& areas, glm::dvec2 point);

}  // namespace talvo::viewer
