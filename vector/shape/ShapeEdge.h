#pragma once
// One edge of a SWF shape with the styles on it, and the chaining of one style's edges into paths.

#include <cstdint>
#include <vector>

#include "vector/shape/IShape.h"

namespace talvo::xvg {

enum class EdgeKind : int32_t { Straight = 1, Curved = 2 };

struct ShapeEdge {
    EdgeKind kind = EdgeKind::Straight;
    int32_t lineStyle = 0;  // 0: none
    int32_t fillStyle = 0;  // 0: none
    ShapePoint from;
    ShapePoint to;
    ShapePoint control;  // (0, 0) for straight edges
    int32_t fromVertex = 0;
    int32_t toVertex = 0;
};

// Fill chains drop paths that enclose nothing (one edge, or two straight edges); line chains keep all.
enum class ChainRule : uint8_t { Fill, Line };

// The turn from `previous` through `reached` towards `other`: the cross product
// (previous - reached) x (other - reached). Exact for any 32-bit coordinates, then rounded to float,
// so that near ties compare as they always have.
float TurnCross(ShapePoint previous, ShapePoint reached, ShapePoint other);

// Joins one style's edges into paths end to end, always taking the sharpest turn at a shared point,
// and returns the edges in path order, each oriented the way it is walked. Zero-length edges go.
std::vector<ShapeEdge> ChainEdges(std::vector<ShapeEdge> edges, ChainRule rule);

}  // namespace talvo::xvg
