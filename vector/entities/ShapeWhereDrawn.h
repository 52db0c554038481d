#pragma once
// A shape re-built in the space it is drawn in. A stroke is as wide across every direction, its
// width following the scale of the transform it is drawn through; drawn as built through a transform
// that scales unevenly or skews, it would come out wide one way and thin the other. Such a shape is
// built where it is drawn instead: its geometry and fills transformed, each stroke that scales
// widened by the transform's scale for it (the smaller of the two axes' scales, or the one axis's
// scale a stroke kept from scaling along the other follows), and screen-space strokes left as wide.

#include <memory>

#include "foundation/types/Affine2D.h"
#include "geometry/Shape2D.h"

namespace talvo::xvg {

// Rotation, uniform scale and mirroring only: a stroke drawn through it stays even.
[[nodiscard]] bool IsSimilarity(const glm::dmat2& linear);

// Some stroke whose width follows the transform it is drawn through (not screen-space, not a hairline).
[[nodiscard]] bool HasScalingStroke(const geometry::Shape2D& shape);

// The factor a stroke's width is scaled by when built through `linear`: the length its x or y axis
// is drawn at, or the smaller of the two.
[[nodiscard]] double StrokeWidthScale(const glm::dmat2& linear, geometry::StrokeScaling scaling);

// A copy of `shape` transformed by `placed`, with each scaling stroke's width scaled as above.
[[nodiscard]] std::unique_ptr<geometry::Shape2D> BuildShapeWhereDrawn(const geometry::Shape2D& shape,
                                                                    const Affine2D& placed);

}  // namespace talvo::xvg
