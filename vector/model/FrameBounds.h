#pragma once
// The area a frame's content covers: every placed shape, text and image transformed into frame
// coordinates, through the sprites that place them, and united.

#include <glm/mat3x3.hpp>

#include "foundation/types/Bounds2D.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

// In pixels; empty for a frame that places nothing.
TBounds2D<float> ComputeFrameBounds(const FrameDef& frame);
// Extends `bounds` (twips) by every entry of the list placed under `parent`, recursively.
void AccumulateDisplayListBounds(const FrameDef& frame, const glm::mat3& parent,
                                 const std::vector<InstanceDef>& displayList, TBounds2D<float>& bounds);
// The axis-aligned bounds of the rectangle's corners under the matrix's affine part.
TBounds2D<float> TransformRect(const TBounds2D<float>& rect, const glm::mat3& m);

}  // namespace talvo::xvg
