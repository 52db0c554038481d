#pragma once
// The style components of scene objects turned into the renderer's style records: fills, outline
// strokes, colour filters, and the size unit from which shapes derive radii and stroke widths.

#include "foundation/types/Color.h"
#include "foundation/types/IntegerGeometry.h"
#include "geometry/FillStyle.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "viewer/scene/Components.h"
#include "viewer/scene/Conversions.h"

namespace talvo::viewer {

// Solid, linear (top to bottom of the filled shape, relative to its box) or radial (centred in
// `bounds`, through its corners). Alphas are multiplied by `opacity`.
render::FillStyle CreateFillStyle(const HasFillComponent& fill, const Rect2i& bounds, float opacity);

// The border as the stroke of the current contour; nothing when the thickness is negative or NaN.
void ApplyBorder(render::DrawingInterface& drawing, const HasBorderComponent& border);

// Identity for amount 0; otherwise the colour blended towards the filter colour, alpha untouched.
Cxform ColorFilterToCxform(const ColorFilter& filter);

// min(width, height) / 20.
double GetShapeSizeUnit(double width, double height);

}  // namespace talvo::viewer
