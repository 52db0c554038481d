#pragma once
// A shape re-built in the space it is drawn in. Drawn through a transform that scales along two
// square axes, the shape's or the screen's (unevenly or not, turned before or after), a stroke
// follows the transform as the fill does: a ring squashed flat is thicker at the ends of its long
// axis, and a diamond squashed flat keeps a thin outline. Through a transform that skews, a
// stroke is as wide across every direction instead: such a shape is built where it is drawn, its
// geometry and fills transformed, each stroke that scales widened by the transform's scale for it
// (see StrokeWidthScale), and screen-space strokes left as wide. A stroke kept from scaling along
// one axis is built where it is drawn under any uneven transform: through the transform it would
// follow the axis it is kept from.

#include <memory>

#include "foundation/types/Affine2D.h"
#include "geometry/Shape2D.h"

namespace talvo::xvg {

// Rotation, uniform scale and mirroring only: a stroke drawn through it stays even.
[[nodiscard]] bool IsSimilarity(const glm::dmat2& linear);

// Some stroke whose width follows the transform it is drawn through (not screen-space, not a hairline).
[[nodiscard]] bool HasScalingStroke(const geometry::Shape2D& shape);

// The shape's strokes are drawn through `linear` as its fills are, rather than built where drawn.
[[nodiscard]] bool StrokesFollowTransform(const geometry::Shape2D& shape, const glm::dmat2& linear);

// The factor a stroke's width is scaled by when built through `linear`: the length the shape's x
// or y axis is drawn at (the one a stroke kept from scaling along the other follows, else the
// smaller), never more than twice the narrowest scale `linear` draws any direction at. Without
// that bound a square turned and then squashed, whose axes are both drawn long, would have its
// outline widened past the squashed height and drawn as a filled blob.
[[nodiscard]] double StrokeWidthScale(const glm::dmat2& linear, geometry::StrokeScaling scaling);

// A copy of `shape` transformed by `placed`, with each scaling stroke's width scaled as above.
[[nodiscard]] std::unique_ptr<geometry::Shape2D> BuildShapeWhereDrawn(const geometry::Shape2D& shape,
                                                                    const Affine2D& placed);

}  // namespace talvo::xvg
