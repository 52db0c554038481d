#pragma once
// The open stroked paths of freehand objects: highlighter markers and pencil strokes.

#include <memory>
#include <utility>
#include <vector>

#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "viewer/scene/Components.h"

namespace talvo::viewer {

enum class FreehandKind { Marker, Pencil };

// Markers run through quadratic pieces (odd points are controls) with square caps and bevel joins;
// pencils run back from the last point through the midpoints of neighbours, round at caps and joins.
std::unique_ptr<render::Shape2D> BuildFreehandShape(FreehandKind kind, const std::vector<std::pair<double, double>>& points,
                                                    const HasFillComponent& fill, double thickness);

}  // namespace talvo::viewer
