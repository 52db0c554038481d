#include "vector/shape/ShapeEdge.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace talvo::xvg {
namespace {

uint64_t PointKey(ShapePoint p) {
    return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | static_cast<uint32_t>(p.y);
}

void RemoveEdge(std::vector<int32_t>& list, int32_t edge) {
    const auto it = std::find(list.begin(), list.end(), edge);
    if (it != list.end()) list.erase(it);
}

struct Step {
    int32_t edge;
    bool reversed;
};

// The longest edge list checked for being one chain already (the check is quadratic).
constexpr size_t kSimpleChainMaxEdges = 64;

// Each edge starts where the one before it ended, and no two edges start, nor end, at one point:
// every point then has at most two edges, and the walk below would take them in this order, one
// candidate at each point. Most paths of a shape come this way.
bool IsSimpleChain(const std::vector<ShapeEdge>& edges) {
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
    // past about 46,000 units, a 64-bit one past 2^31.
    const __int128 ax = int64_t{previous.x} - reached.x;
    const __int128 ay = int64_t{previous.y} - reached.y;
    const __int128 bx = int64_t{other.x} - reached.x;
    const __int128 by = int64_t{other.y} - reached.y;
    return static_cast<float>(ax * by - ay * bx);
}

std::vector<ShapeEdge> ChainEdges(std::vector<ShapeEdge> edges, ChainRule rule) {
    std::erase_if(edges, [](const ShapeEdge& e) { return e.from == e.to; });
    if (IsSimpleChain(edges)) {
        // One path, numbered as the walk numbers its points.
        const auto n = static_cast<int32_t>(edges.size());
        const bool closed = n > 0 && edges.back().to == edges.front().from;
        for (int32_t i = 0; i < n; ++i) {
            edges[i].fromVertex = i;
            edges[i].toVertex = closed && i + 1 == n ? 0 : i + 1;
        }
        const bool enclosesNothing = n == 1 || (n == 2 && edges[0].kind == EdgeKind::Straight &&
                                                edges[1].kind == EdgeKind::Straight);
        if (rule == ChainRule::Fill && enclosesNothing) edges.clear();
        return edges;
    }

    std::unordered_map<uint64_t, int32_t> vertexOf;
    std::vector<ShapePoint> vertices;
    auto number = [&](ShapePoint p) {
        const auto [it, added] = vertexOf.try_emplace(PointKey(p), static_cast<int32_t>(vertices.size()));
        if (added) vertices.push_back(p);
        return it->second;
    };
    for (ShapeEdge& e : edges) {
        e.fromVertex = number(e.from);
        e.toVertex = number(e.to);
    }

    std::vector<std::vector<int32_t>> edgesAt(vertices.size());
    for (int32_t i = 0; i < static_cast<int32_t>(edges.size()); ++i) {
        edgesAt[edges[i].fromVertex].push_back(i);
        edgesAt[edges[i].toVertex].push_back(i);
    }

    std::vector<bool> used(edges.size(), false);
    auto take = [&](int32_t i) {
        used[i] = true;
        RemoveEdge(edgesAt[edges[i].fromVertex], i);
        RemoveEdge(edgesAt[edges[i].toVertex], i);
    };

    std::vector<ShapeEdge> out;
    out.reserve(edges.size());
    std::vector<Step> path;
    for (int32_t start = 0; start < static_cast<int32_t>(edges.size()); ++start) {
        if (used[start]) continue;
        path.clear();
        path.push_back({start, false});
        take(start);
        int32_t previous = edges[start].fromVertex;
        int32_t reached = edges[start].toVertex;
        while (!edgesAt[reached].empty()) {
            int32_t best = -1;
            bool bestReversed = false;
            float bestCross = 0.0f;
            for (const int32_t candidate : edgesAt[reached]) {
                const bool reversed = edges[candidate].toVertex == reached;
                const int32_t far = reversed ? edges[candidate].fromVertex : edges[candidate].toVertex;
                const float cross = TurnCross(vertices[previous], vertices[reached], vertices[far]);
                if (best < 0 || cross < bestCross) {
                    best = candidate;
                    bestReversed = reversed;
                    bestCross = cross;
                }
            }
            path.push_back({best, bestReversed});
            take(best);
            previous = reached;
            reached = bestReversed ? edges[best].fromVertex : edges[best].toVertex;
        }

        if (rule == ChainRule::Fill) {
            if (path.size() == 1) continue;
            if (path.size() == 2 && edges[path[0].edge].kind == EdgeKind::Straight &&
                edges[path[1].edge].kind == EdgeKind::Straight) {
                continue;
            }
        }
        for (const Step& step : path) {
            ShapeEdge e = edges[step.edge];
            if (step.reversed) {
                std::swap(e.from, e.to);
                std::swap(e.fromVertex, e.toVertex);
            }
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace talvo::xvg
