#include "vector/shape/ShapeEdge.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace talvo::xvg {
namespace {

// A point as one number, read as it lies (both coordinates at once): equal points, equal keys.
uint64_t PointKey(ShapePoint p) { return std::bit_cast<uint64_t>(p); }

// A fill path of one edge, or of two straight ones, encloses nothing.
// `first` and `second` are the path's first two links, if it has them.
bool EnclosesNothing(size_t length, const ChainLink& first, const ChainLink& second) {
    return length == 1 || (length == 2 && first.curved == 0 && second.curved == 0);
}

// Makes the point table ready for up to `keys` keys, a quarter full at most, and returns the mask
// of its slots.
size_t StartPointTable(ChainScratch& scratch, size_t keys) {
    size_t slotCount = 16;
    while (slotCount < keys * 4) slotCount *= 2;
    if (scratch.slots.size() < slotCount) scratch.slots.resize(slotCount);
    if (++scratch.stamp == 0) {
        // Stamps wrapped around: old slots could pass for new ones.
        for (ChainScratch::Slot& slot : scratch.slots) slot.stamp = 0;
        scratch.stamp = 1;
    }
    return slotCount - 1;
}

// The slot where the search for `key` starts.
size_t HomeSlot(uint64_t key, size_t mask) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

// Finds `key` in the point table, or takes a slot for it with `value`; returns the value found, or
// `value` when the key is new.
int32_t FindOrAdd(ChainScratch& scratch, size_t mask, uint64_t key, int32_t value) {
    ChainScratch::Slot* const slots = scratch.slots.data();
    size_t slot = HomeSlot(key, mask);
    while (slots[slot].stamp == scratch.stamp) {
        if (slots[slot].key == key) return slots[slot].vertex;
        slot = (slot + 1) & mask;
    }
    slots[slot] = {key, scratch.stamp, value};
    return value;
}

// Numbers each distinct end point in the order the links first reach it, start then end, into
// scratch.linkVertex and scratch.vertices.
void NumberPoints(std::span<const ChainLink> links, ChainScratch& scratch) {
    const size_t mask = StartPointTable(scratch, links.size() * 2);
    scratch.vertices.clear();
    GrowTo(scratch.linkVertex, links.size() * 2);
    int32_t* vertexOut = scratch.linkVertex.data();
    auto number = [&](ShapePoint p) {
        const auto fresh = static_cast<int32_t>(scratch.vertices.size());
        const int32_t vertex = FindOrAdd(scratch, mask, PointKey(p), fresh);
        if (vertex == fresh) scratch.vertices.push_back(p);
        return vertex;
    };
    for (const ChainLink& link : links) {
        *vertexOut++ = number(link.from);
        *vertexOut++ = number(link.to);
    }
}

// The longest list whose ends are compared pair by pair; longer ones go through the point table,
// which costs less from about eight links on (the pairs grow with the square of the length).
constexpr size_t kPairwiseMaxLinks = 8;

// A point table of this many slots or more outgrows the nearest cache.
constexpr size_t kFarTableSlots = 4096;

// A short list whose links join end to start in the order listed, the last back to the first,
// through points each reached once (every start differs from the others): ChainFewOneWay would
// walk it as one path of all its links as listed, which is written here without pairing every
// start and end. False, with nothing written, for any other list.
bool ChainClosedInOrder(std::span<const ChainLink> links, std::vector<uint32_t>& steps, std::vector<ChainPath>& paths) {
    const size_t n = links.size();
    if (n < 3 || links[n - 1].to != links[0].from) return false;
    for (size_t k = 1; k < n; ++k) {
        if (links[k - 1].to != links[k].from) return false;
    }
    uint64_t starts[kPairwiseMaxLinks];
    bool repeated = false;
    uint32_t curves = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t start = PointKey(links[i].from);
        for (size_t j = 0; j < i; ++j) repeated |= starts[j] == start;
        starts[i] = start;
        curves += links[i].curved;
    }
    if (repeated) return false;
    const size_t at = steps.size();
    steps.resize(at + n);
    for (size_t i = 0; i < n; ++i) steps[at + i] = static_cast<uint32_t>(i) << 1;
    paths.push_back({static_cast<uint32_t>(n), curves});
    return true;
}

// ChainOneWay for a list of at most kPairwiseMaxLinks links, its points compared pair by pair: every
// start must differ from every other, and every end likewise. A path starts at the first link not
// yet taken and goes on with the link that starts where it ends until there is none or it was
// taken, which is where ChainOneWay's walk by pieces goes.
bool ChainFewOneWay(std::span<const ChainLink> links, ChainRule rule, std::vector<uint32_t>& steps,
                    std::vector<ChainPath>& paths) {
    const size_t n = links.size();
    // Each pair once: the starts must differ and the ends must differ, and where one's end is the
    // other's start, it leads there. No link leads to itself (none has zero length).
    uint64_t starts[kPairwiseMaxLinks], ends[kPairwiseMaxLinks];
    int32_t after[kPairwiseMaxLinks];  // the link each one leads to, or -1
    bool clash = false;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t start = PointKey(links[i].from), end = PointKey(links[i].to);
        int32_t leadsTo = -1;
        for (size_t j = 0; j < i; ++j) {
            clash |= (starts[j] == start) | (ends[j] == end);
            if (ends[j] == start) after[j] = static_cast<int32_t>(i);
            if (end == starts[j]) leadsTo = static_cast<int32_t>(j);
        }
        starts[i] = start;
        ends[i] = end;
        after[i] = leadsTo;
    }
    if (clash) return false;
    uint8_t used[kPairwiseMaxLinks] = {};
    for (size_t first = 0; first < n; ++first) {
        if (used[first]) continue;
        const size_t pathBegin = steps.size();
        size_t second = first;
        uint32_t length = 0, curves = 0;
        for (int32_t k = static_cast<int32_t>(first); k >= 0 && !used[k]; k = after[k]) {
            used[k] = 1;
            if (length == 1) second = static_cast<size_t>(k);
            steps.push_back(static_cast<uint32_t>(k) << 1);
            curves += links[k].curved;
            ++length;
        }
        if (rule == ChainRule::Fill && EnclosesNothing(length, links[first], links[second])) {
            steps.resize(pathBegin);
        } else {
            paths.push_back({length, curves});
        }
    }
    return true;
}

// Chains a list in which no two links start at one point and no two end at one: every point then
// has one link in and one out at most, so the walk never has a turn to choose and follows each
// link with the one that starts where it ends, forwards. Most lists of a shape are of this kind.
// The list comes in pieces, runs of links each starting where the one before ended: a walk takes
// a piece whole and goes on with the piece that starts where it ended. False, with `steps`
// untouched, when two links share a start or an end.
bool ChainOneWay(std::span<const ChainLink> links, ChainRule rule, std::vector<uint32_t>& steps,
                 std::vector<ChainPath>& paths, ChainScratch& scratch) {
    const size_t n = links.size();
    GrowTo(scratch.pieceStart, n + 1);
    GrowTo(scratch.pieceEndedBy, n);
    GrowTo(scratch.pieceNext, n);
    GrowTo(scratch.used, n);
    int32_t* const starts = scratch.pieceStart.data();  // the pieces' first links, then n
    int32_t* const endOf = scratch.pieceEndedBy.data();  // the piece a link ends, or -1
    int32_t* const next = scratch.pieceNext.data();  // -1: the path ends with the piece
    uint8_t* const used = scratch.used.data();

    // Each piece is made ready as it is found.
    size_t pieces = 1;
    starts[0] = 0;
    next[0] = -1;
    used[0] = 0;
    for (size_t k = 1; k < n; ++k) {
        endOf[k - 1] = -1;
        if (links[k - 1].to != links[k].from) {
            endOf[k - 1] = static_cast<int32_t>(pieces - 1);
            next[pieces] = -1;
            used[pieces] = 0;
            starts[pieces++] = static_cast<int32_t>(k);
        }
    }
    endOf[n - 1] = static_cast<int32_t>(pieces - 1);
    starts[pieces] = static_cast<int32_t>(n);

    // The links' starts are the pieces' starts and the ends of the links inside pieces: the ends
    // must all differ, and each piece's start from the others and from every end but a piece's
    // last, which it follows.
    const size_t mask = StartPointTable(scratch, n + pieces);
    // A long list's table outgrows the nearer caches and its slots are met in no order: each
    // slot is then fetched a few keys before it is needed.
    const ChainScratch::Slot* const slots = scratch.slots.data();
    const size_t ahead = mask + 1 >= kFarTableSlots ? 8 : 0;
    const auto fetch = [slots, mask](ShapePoint p) { __builtin_prefetch(slots + HomeSlot(PointKey(p), mask)); };
    // Ends are stored as their link, starts of pieces as -2 - the piece.
    for (size_t k = 0; k < n; ++k) {
        if (ahead != 0 && k + ahead < n) fetch(links[k + ahead].to);
        if (FindOrAdd(scratch, mask, PointKey(links[k].to), static_cast<int32_t>(k)) != static_cast<int32_t>(k)) {
            return false;
        }
    }
    for (size_t p = 0; p < pieces; ++p) {
        if (ahead != 0 && p + ahead < pieces) fetch(links[starts[p + ahead]].from);
        const int32_t tag = -2 - static_cast<int32_t>(p);
        const int32_t found = FindOrAdd(scratch, mask, PointKey(links[starts[p]].from), tag);
        if (found == tag) continue;
        // Another piece's start, or an end inside a piece, or a piece's end another start follows.
        if (found < 0 || endOf[found] < 0 || next[endOf[found]] >= 0) return false;
        next[endOf[found]] = static_cast<int32_t>(p);
    }

    // The paths take n steps at most: room for them all, given back at the end for the paths dropped.
    const size_t stepsBegin = steps.size();
    steps.resize(stepsBegin + n);
    uint32_t* const out = steps.data();
    size_t end = stepsBegin;
    for (size_t p = 0; p < pieces; ++p) {
        if (used[p]) continue;
        const size_t pathBegin = end;
        int32_t second = -1;  // the path's second link
        uint32_t curves = 0;
        for (int32_t q = static_cast<int32_t>(p); q >= 0 && !used[q]; q = next[q]) {
            used[q] = 1;
            if (second < 0 && end > pathBegin) second = starts[q];
            for (int32_t k = starts[q]; k < starts[q + 1]; ++k) {
                out[end++] = static_cast<uint32_t>(k) << 1;
                curves += links[k].curved;
            }
            if (second < 0 && starts[q + 1] - starts[q] > 1) second = starts[q] + 1;
        }
        const size_t length = end - pathBegin;
        if (rule == ChainRule::Fill && EnclosesNothing(length, links[starts[p]], links[second < 0 ? starts[p] : second])) {
            end = pathBegin;
        } else {
            paths.push_back({static_cast<uint32_t>(length), curves});
        }
    }
    steps.resize(end);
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
    // The edges kept, as links, and where each lies among the edges.
    std::vector<ChainLink> links;
    std::vector<size_t> edgeOf;
    for (size_t i = 0; i < edges.size(); ++i) {
        const ShapeEdge& e = edges[i];
        if (e.from != e.to) {
            links.push_back({e.from, e.to, e.control, e.kind == EdgeKind::Curved ? 1u : 0u});
            edgeOf.push_back(i);
        }
    }
    std::vector<uint32_t> steps;
    std::vector<ChainPath> paths;
    ChainScratch scratch;
    ChainLinks(links, rule, steps, paths, scratch);
    // The points numbered in the order the kept edges first reach them.
    std::vector<ShapePoint> points;
    for (const ChainLink& link : links) {
        for (const ShapePoint p : {link.from, link.to}) {
            if (std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
        }
    }
    auto vertexOf = [&points](ShapePoint p) {
        return static_cast<int32_t>(std::find(points.begin(), points.end(), p) - points.begin());
    };
    std::vector<ShapeEdge> out;
    out.reserve(steps.size());
    for (const uint32_t step : steps) {
        ShapeEdge& e = out.emplace_back(edges[edgeOf[step >> 1]]);
        if ((step & 1u) != 0) std::swap(e.from, e.to);
        e.fromVertex = vertexOf(e.from);
        e.toVertex = vertexOf(e.to);
    }
    return out;
}

void ChainLinks(std::span<const ChainLink> links, ChainRule rule, std::vector<uint32_t>& steps,
                std::vector<ChainPath>& paths, ChainScratch& scratch) {
    const auto n = static_cast<int32_t>(links.size());
    if (n == 0) return;
    if (static_cast<size_t>(n) <= kPairwiseMaxLinks
            ? ChainClosedInOrder(links, steps, paths) || ChainFewOneWay(links, rule, steps, paths)
            : ChainOneWay(links, rule, steps, paths, scratch)) {
        return;
    }

    NumberPoints(links, scratch);
    const int32_t* const vertexOf = scratch.linkVertex.data();
    const ShapePoint* const vertices = scratch.vertices.data();
    const size_t vertexCount = scratch.vertices.size();

    // The links at each vertex in the order of the list: each link at its start, then at its end.
    std::vector<int32_t>& first = scratch.firstAt;
    std::vector<int32_t>& unused = scratch.unusedAt;
    std::vector<int32_t>& at = scratch.at;
    first.assign(vertexCount + 1, 0);
    for (int32_t k = 0; k < 2 * n; ++k) ++first[vertexOf[k] + 1];
    for (size_t v = 0; v < vertexCount; ++v) first[v + 1] += first[v];
    unused.assign(vertexCount, 0);
    GrowTo(at, static_cast<size_t>(n) * 2);
    for (int32_t k = 0; k < 2 * n; ++k) {
        const int32_t v = vertexOf[k];
        at[first[v] + unused[v]++] = k >> 1;
    }

    std::vector<uint8_t>& used = scratch.used;
    used.assign(static_cast<size_t>(n), 0);
    auto take = [&](int32_t i) {
        used[i] = 1;
        --unused[vertexOf[2 * i]];
        --unused[vertexOf[2 * i + 1]];
    };

    // A path is written to `steps` as it is walked, as indices into the links with bit 0 set when
    // walked backwards, and given back when it is dropped.
    for (int32_t start = 0; start < n; ++start) {
        if (used[start]) continue;
        const size_t pathBegin = steps.size();
        steps.push_back(static_cast<uint32_t>(start) << 1);
        take(start);
        int32_t previous = vertexOf[2 * start];
        int32_t reached = vertexOf[2 * start + 1];
        while (unused[reached] > 0) {
            int32_t best = -1;
            bool bestReversed = false;
            float bestCross = 0.0f;
            // The links not yet taken at this point, in the order they were listed. Where only one
            // is left (a point a path only passes through) there is no turn to compare.
            const bool choice = unused[reached] > 1;
            for (int32_t k = first[reached]; k < first[reached + 1]; ++k) {
                const int32_t candidate = at[k];
                if (used[candidate]) continue;
                const bool reversed = vertexOf[2 * candidate + 1] == reached;
                if (!choice) {
                    best = candidate;
                    bestReversed = reversed;
                    break;
                }
                const int32_t far = vertexOf[2 * candidate + (reversed ? 0 : 1)];
                const float cross = TurnCross(vertices[previous], vertices[reached], vertices[far]);
                if (best < 0 || cross < bestCross) {
                    best = candidate;
                    bestReversed = reversed;
                    bestCross = cross;
                }
            }
            steps.push_back((static_cast<uint32_t>(best) << 1) | (bestReversed ? 1u : 0u));
            take(best);
            previous = reached;
            reached = vertexOf[2 * best + (bestReversed ? 0 : 1)];
        }

        uint32_t* const path = steps.data() + pathBegin;
        const size_t length = steps.size() - pathBegin;
        if (rule == ChainRule::Fill &&
            EnclosesNothing(length, links[path[0] >> 1], links[path[length > 1 ? 1 : 0] >> 1])) {
            steps.resize(pathBegin);
            continue;
        }
        uint32_t curves = 0;
        for (size_t i = 0; i < length; ++i) curves += links[path[i] >> 1].curved;
        paths.push_back({static_cast<uint32_t>(length), curves});
    }
}

}  // namespace talvo::xvg
