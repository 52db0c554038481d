#pragma once
// The area a frame's content covers: every placed shape, text and image transformed into frame
// coordinates, through the sprites that place them, and united.

#include <vector>

#include <glm/mat3x3.hpp>

#include "foundation/types/Bounds2D.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

// One placement's bounds in twips as the frame's bounds took them in, for a later walk over the
// same placements that needs the same numbers (the merger's bounds of what it merges).
struct PlacementBounds {
    TBounds2D<float> bounds;
    // Set for a shape, text or image of the stage's own list with bounds of its own whose matrix
    // the identity times it gives back bit for bit (finite, no -0: as any read from a file):
    // `bounds` is then TransformRect of its local bounds by that matrix in twips.
    bool set = false;
};

// In pixels; empty for a frame that places nothing. `placements`, when given, gets one entry for
// each placement of the stage's list. `drawn`, when given, gets what the frame's drawing may cover
// (pixels): the bounds widened by each placement's filters, by strokes a file's bounds leave out,
// and by strokes kept as wide on screen, taken at one screen pixel a pixel.
TBounds2D<float> ComputeFrameBounds(const FrameDef& frame, std::vector<PlacementBounds>* placements = nullptr,
                                    TBounds2D<float>* drawn = nullptr);
// Extends `bounds` (twips) by every entry of the list placed under `parent`, recursively.
void AccumulateDisplayListBounds(const FrameDef& frame, const glm::mat3& parent,
                                 const std::vector<InstanceDef>& displayList, TBounds2D<float>& bounds);
// The axis-aligned bounds of the rectangle's corners under the matrix's affine part.
TBounds2D<float> TransformRect(const TBounds2D<float>& rect, const glm::mat3& m);

}  // namespace talvo::xvg
