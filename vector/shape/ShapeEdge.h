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

// At least `size` entries: working storage every entry of which is written before it is read keeps
// what it has, instead of shrinking for a short list and filling its room again for the next long one.
template <typename T>
void GrowTo(std::vector<T>& list, size_t size) {
    if (list.size() < size) list.resize(size);
}

// One edge as the chaining takes it: its ends in the direction it is listed, its control point
// (which the chaining ignores), and whether it is curved.
struct ChainLink {
    ShapePoint from;
    ShapePoint to;
    ShapePoint control;
    uint32_t curved = 0;  // 1: curved
};

// One path of a chaining's steps: how many steps it takes, each starting where the one before it
// ended, and how many of them are curved. Each path starts away from where the one before ended.
struct ChainPath {
    uint32_t steps = 0;
    uint32_t curves = 0;
};

// The working storage of the chaining, kept by a caller that chains many edge lists so that each
// one reuses the room of the last instead of allocating its own.
struct ChainScratch {
    // The point table: open addressing over the point keys. A slot is taken only when it carries
    // the current list's stamp, so a new list starts without clearing the table.
    struct Slot {
        uint64_t key = 0;
        uint32_t stamp = 0;
        int32_t vertex = 0;
    };
    std::vector<Slot> slots;
    uint32_t stamp = 0;
    std::vector<ShapePoint> vertices;
    std::vector<int32_t> linkVertex;  // the vertices of link k: [2k] its start, [2k + 1] its end
    std::vector<int32_t> firstAt;  // links at vertex v: at[firstAt[v] .. firstAt[v + 1])
    std::vector<int32_t> at;
    std::vector<int32_t> unusedAt;  // links at each vertex not yet taken
    std::vector<uint8_t> used;
    // Lists whose points each start one link and end one at most, walked by pieces: runs of links
    // each starting where the one before ended.
    std::vector<int32_t> pieceStart;
    std::vector<int32_t> pieceEndedBy;
    std::vector<int32_t> pieceNext;
};

// Joins one style's edges into paths end to end, always taking the sharpest turn at a shared point,
// and returns the edges in path order, each oriented the way it is walked. Zero-length edges go.
std::vector<ShapeEdge> ChainEdges(std::vector<ShapeEdge> edges, ChainRule rule);

// The same over links, none of zero length: appends the paths' links to `steps` in path order, each
// as its place in `links` times two, plus one where it is walked from its end to its start, and
// each path to `paths`.
void ChainLinks(std::span<const ChainLink> links, ChainRule rule, std::vector<uint32_t>& steps,
                std::vector<ChainPath>& paths, ChainScratch& scratch);

}  // namespace talvo::xvg
