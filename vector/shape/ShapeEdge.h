#pragma once
// One edge of a SWF shape with the styles on it, and the chaining of one style's edges into paths.

#include <cstdint>
#include <span>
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

// The working storage of the chaining, kept by a caller that chains many edge lists so that each
// one reuses the room of the last instead of allocating its own.
struct ChainScratch {
    std::vector<uint64_t> slotKeys;  // the point table: open addressing over the point keys
    std::vector<int32_t> slotVertex;  // -1: free slot
    std::vector<ShapePoint> vertices;
    std::vector<int32_t> firstEdgeAt;  // edges at vertex v: edgesAt[firstEdgeAt[v] .. firstEdgeAt[v + 1])
    std::vector<int32_t> edgesAt;
    std::vector<int32_t> unusedAt;  // edges at each vertex not yet taken
    std::vector<uint8_t> used;
    std::vector<int32_t> pathEdges;  // the path being walked: edge index, negative when reversed
};

// Joins one style's edges into paths end to end, always taking the sharpest turn at a shared point,
// and returns the edges in path order, each oriented the way it is walked. Zero-length edges go.
std::vector<ShapeEdge> ChainEdges(std::vector<ShapeEdge> edges, ChainRule rule);
// The same, appending the chained edges to `out`; `edges` is reordered and rewritten on the way.
void ChainEdgesInto(std::span<ShapeEdge> edges, ChainRule rule, std::vector<ShapeEdge>& out, ChainScratch& scratch);

}  // namespace talvo::xvg
