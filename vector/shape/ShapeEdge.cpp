#include "vector/shape/ShapeEdge.h"

#include <algorithm>
#include <utility>

namespace talvo::xvg {
namespace {

uint64_t PointKey(ShapePoint p) {
    return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | static_cast<uint32_t>(p.y);
}

// The longest edge list checked for being one chain already (the check is quadratic).
constexpr size_t kSimpleChainMaxEdges = 64;

// Each edge starts where the one before it ended, and no two edges start, nor end, at one point:
// every point then has at most two edges, and the walk below would take them in this order, one
// candidate at each point. Most paths of a shape come this way.
bool IsSimpleChain(std::span<const ShapeEdge> edges) {
    if (edges.size() > kSimpleChainMaxEdges) return false;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        if (edges[i].to != edges[i + 1].from) return false;
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j) {
            if (edges[i].from == edges[j].from || edges[i].to == edges[j].to) return false;
        }
    }
    return true;
}

}  // namespace

float TurnCross(ShapePoint previous, ShapePoint reached, ShapePoint other) {
    // Differences of 32-bit values need 33 bits and their products 66: a 32-bit product overflows
    // past about 46,000 units, a 64-bit one past 2^31. Coordinates within 2^30 (all real shapes)
    // keep the differences within 2^31 and the whole sum within 64 bits, which convert to float
    // in one instruction and round the same way.
    constexpr int32_t kSmall = 1 << 30;
    const auto small = [](ShapePoint p) { return p.x > -kSmall && p.x < kSmall && p.y > -kSmall && p.y < kSmall; };
    if (small(previous) && small(reached) && small(other)) {
        const int64_t ax = int64_t{previous.x} - reached.x, ay = int64_t{previous.y} - reached.y;
        const int64_t bx = int64_t{other.x} - reached.x, by = int64_t{other.y} - reached.y;
        return static_cast<float>(ax * by - ay * bx);
    }
    const __int128 ax = int64_t{previous.x} - reached.x;
    const __int128 ay = int64_t{previous.y} - reached.y;
    const __int128 bx = int64_t{other.x} - reached.x;
    const __int128 by = int64_t{other.y} - reached.y;
    return static_cast<float>(ax * by - ay * bx);
}

std::vector<ShapeEdge> ChainEdges(std::vector<ShapeEdge> edges, ChainRule rule) {
    std::vector<ShapeEdge> out;
    ChainScratch scratch;
    ChainEdgesInto(edges, rule, out, scratch);
    return out;
}

namespace {

// Numbers each distinct end point in the order the edges first reach it.
class PointNumbering {
public:
    PointNumbering(ChainScratch& scratch, size_t maxPoints) : keys_(scratch.slotKeys), vertexOf_(scratch.slotVertex),
                                                              vertices_(scratch.vertices) {
        size_t slots = 16;
        while (slots < maxPoints * 2) slots *= 2;
        mask_ = slots - 1;
        keys_.resize(slots);
        vertexOf_.assign(slots, -1);
        vertices_.clear();
    }

    int32_t Number(ShapePoint p) {
        const uint64_t key = PointKey(p);
        size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
        while (vertexOf_[slot] >= 0) {
            if (keys_[slot] == key) return vertexOf_[slot];
            slot = (slot + 1) & mask_;
        }
        keys_[slot] = key;
        vertexOf_[slot] = static_cast<int32_t>(vertices_.size());
        vertices_.push_back(p);
        return vertexOf_[slot];
    }

private:
    std::vector<uint64_t>& keys_;
    std::vector<int32_t>& vertexOf_;
    std::vector<ShapePoint>& vertices_;
    size_t mask_ = 0;
};

}  // namespace

void ChainEdgesInto(std::span<ShapeEdge> all, ChainRule rule, std::vector<ShapeEdge>& out, ChainScratch& scratch) {
    const auto kept = std::remove_if(all.begin(), all.end(), [](const ShapeEdge& e) { return e.from == e.to; });
    const std::span<ShapeEdge> edges(all.begin(), kept);
    const auto n = static_cast<int32_t>(edges.size());
    if (IsSimpleChain(edges)) {
        // One path, numbered as the walk numbers its points.
        const bool closed = n > 0 && edges.back().to == edges.front().from;
        const bool enclosesNothing = n == 1 || (n == 2 && edges[0].kind == EdgeKind::Straight &&
                                                edges[1].kind == EdgeKind::Straight);
        if (rule == ChainRule::Fill && enclosesNothing) return;
        for (int32_t i = 0; i < n; ++i) {
            ShapeEdge& e = out.emplace_back(edges[i]);
            e.fromVertex = i;
            e.toVertex = closed && i + 1 == n ? 0 : i + 1;
        }
        return;
    }

    PointNumbering numbering(scratch, edges.size() * 2);
    for (ShapeEdge& e : edges) {
        e.fromVertex = numbering.Number(e.from);
        e.toVertex = numbering.Number(e.to);
    }
    const std::vector<ShapePoint>& vertices = scratch.vertices;

    // The edges at each vertex in the order of the edge list: each edge at its start, then at its end.
    std::vector<int32_t>& first = scratch.firstEdgeAt;
    std::vector<int32_t>& unused = scratch.unusedAt;
    std::vector<int32_t>& at = scratch.edgesAt;
    first.assign(vertices.size() + 1, 0);
    for (const ShapeEdge& e : edges) {
        ++first[e.fromVertex + 1];
        ++first[e.toVertex + 1];
    }
    for (size_t v = 0; v < vertices.size(); ++v) first[v + 1] += first[v];
    unused.assign(vertices.size(), 0);
    at.resize(static_cast<size_t>(n) * 2);
    for (int32_t i = 0; i < n; ++i) {
        at[first[edges[i].fromVertex] + unused[edges[i].fromVertex]++] = i;
        at[first[edges[i].toVertex] + unused[edges[i].toVertex]++] = i;
    }

    std::vector<uint8_t>& used = scratch.used;
    used.assign(static_cast<size_t>(n), 0);
    auto take = [&](int32_t i) {
        used[i] = 1;
        --unused[edges[i].fromVertex];
        --unused[edges[i].toVertex];
    };

    out.reserve(out.size() + static_cast<size_t>(n));
    std::vector<int32_t>& path = scratch.pathEdges;
    auto stepEdge = [](int32_t step) { return step >> 1; };
    auto stepReversed = [](int32_t step) { return (step & 1) != 0; };
    for (int32_t start = 0; start < n; ++start) {
        if (used[start]) continue;
        path.clear();
        path.push_back(start << 1);
        take(start);
        int32_t previous = edges[start].fromVertex;
        int32_t reached = edges[start].toVertex;
        while (unused[reached] > 0) {
            int32_t best = -1;
            bool bestReversed = false;
            float bestCross = 0.0f;
            // The edges not yet taken at this point, in the order they were listed. Where only one
            // is left (a point a path only passes through) there is no turn to compare.
            const bool choice = unused[reached] > 1;
            for (int32_t k = first[reached]; k < first[reached + 1]; ++k) {
                const int32_t candidate = at[k];
                if (used[candidate]) continue;
                const bool reversed = edges[candidate].toVertex == reached;
                if (!choice) {
                    best = candidate;
                    bestReversed = reversed;
                    break;
                }
                const int32_t far = reversed ? edges[candidate].fromVertex : edges[candidate].toVertex;
                const float cross = TurnCross(vertices[previous], vertices[reached], vertices[far]);
                if (best < 0 || cross < bestCross) {
                    best = candidate;
                    bestReversed = reversed;
                    bestCross = cross;
                }
            }
            path.push_back((best << 1) | (bestReversed ? 1 : 0));
            take(best);
            previous = reached;
            reached = bestReversed ? edges[best].fromVertex : edges[best].toVertex;
        }

        if (rule == ChainRule::Fill) {
            if (path.size() == 1) continue;
            if (path.size() == 2 && edges[stepEdge(path[0])].kind == EdgeKind::Straight &&
                edges[stepEdge(path[1])].kind == EdgeKind::Straight) {
                continue;
            }
        }
        for (const int32_t step : path) {
            ShapeEdge& e = out.emplace_back(edges[stepEdge(step)]);
            if (stepReversed(step)) {
                std::swap(e.from, e.to);
                std::swap(e.fromVertex, e.toVertex);
            }
        }
    }
}

}  // namespace talvo::xvg
