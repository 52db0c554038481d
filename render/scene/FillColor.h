#pragma once
// Colour transforms applied to the paint of a fill, and the one colour that stands for a fill.

#include "foundation/types/Color.h"
#include "geometry/FillStyle.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

// Solid colours and every gradient stop become clamp(colour * scale + offset, 0, 1); bitmap fills and
// empty fills are left as they are.
void ApplyColorTransformToFill(FillStyle& fill, const Cxform& c);
// A solid fill's colour, a gradient's first stop, otherwise opaque black.
Color GetFillRepresentativeColor(const FillStyle& fill);

}  // namespace talvo::render
