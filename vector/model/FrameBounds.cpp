#include "vector/model/FrameBounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "foundation/log/Log.h"

namespace talvo::xvg {
namespace {

// Nor may sprites placed many times in each of a chain of sprites multiply the work without end:
// past this many placements the bounds stay as they are.
constexpr int64_t kMaxPlacements = 4000000;

// A stroke kept as wide on screen moves its corners out along their miters, unlimited: up to
// twice its half width covers corners down to 60 degrees.
constexpr float kScreenStrokeCornerReach = 2.0f;

struct Walk {
    int64_t budget = kMaxPlacements;
    bool cut = false;  // a sprite lay deeper than the nesting limit
    // The bounds of each placement of the list walked first, when asked for.
    std::vector<PlacementBounds>* placements = nullptr;
    // What the placements draw (twips), when asked for: see ComputeFrameBounds.
    TBounds2D<float>* drawn = nullptr;
};

// How far the drawing of a shape reaches beyond `bounds` (twips, as placed): the shape's geometry
// with its strokes (a file's bounds may leave them out) and, unscaled, the strokes kept as wide on
// screen, taken at a screen pixel a pixel.
TBounds2D<float> DrawnShapeBounds(const ShapeDef& def, const TBounds2D<float>& placed, const glm::mat3& twips) {
    TBounds2D<float> drawn = placed;
    if (def.shape == nullptr) return drawn;
    geometry::Shape2D& shape = *def.shape;
    float screenHalfWidth = 0.0f;
    for (const geometry::StrokeStyle& stroke : shape.GetStrokeStyles()) {
        if (stroke.screenSpace && std::isfinite(stroke.width)) screenHalfWidth = std::max(screenHalfWidth, stroke.width * 0.5f);
    }
    if (shape.GetStrokeStyles().empty()) return drawn;
    TBounds2D<float> geometry = shape.GetBounds();
    if (!geometry.IsEmpty()) {
        geometry.min *= 20.0f;
        geometry.max *= 20.0f;
        drawn.Extend(TransformRect(geometry, twips));
    }
    if (screenHalfWidth > 0.0f) drawn.Inflate(screenHalfWidth * kScreenStrokeCornerReach * 20.0f);
    return drawn;
}

// `drawn` (twips) widened by the reach of the placement's filters, given in the units of the space
// it is placed in, which `parent` takes to the frame's.
void WidenByFilters(TBounds2D<float>& drawn, const geometry::EntityEffects& effects, const glm::mat3& parent) {
    if (effects.filters.empty() || drawn.IsEmpty()) return;
    const glm::vec2 reach = geometry::EffectsReach(effects);
    const glm::vec2 across(std::abs(parent[0][0]) * reach.x + std::abs(parent[1][0]) * reach.y,
                           std::abs(parent[0][1]) * reach.x + std::abs(parent[1][1]) * reach.y);
    if (!std::isfinite(across.x) || !std::isfinite(across.y)) return;
    drawn.min -= across * 20.0f;
    drawn.max += across * 20.0f;
}

// The local bounds of a placed shape, text or image in twips; empty when it has none or is not
// found.
TBounds2D<float> LocalBounds(const FrameDef& frame, const InstanceDef& entry, const ShapeDef* shape) {
    switch (entry.kind) {
        case InstanceKind::Shape:
            return shape != nullptr ? shape->bounds : TBounds2D<float>();
        case InstanceKind::Text: {
            auto it = frame.texts.find(entry.characterId);
            return it != frame.texts.end() ? it->second.bounds : TBounds2D<float>();
        }
        case InstanceKind::Image: {
            auto it = frame.images.find(entry.characterId);
            if (it == frame.images.end()) return {};
            return TBounds2D<float>(glm::vec2(0.0f), glm::vec2(static_cast<float>(it->second.width) * 20.0f,
                                                               static_cast<float>(it->second.height) * 20.0f));
        }
        default:
            return {};
    }
}

// The identity times `m` gives `m` back bit for bit when every entry is finite and none is -0: each
// entry of the product is the entry itself plus zeros, which change neither a non-zero number nor
// +0. A frame's placements are such matrices, their last row (0, 0, 1) as it is made, so the
// stage's list needs no product for each; that row is compared whole, the rest entry by entry.
bool IdentityTimesGivesBack(const glm::mat3& m) {
    constexpr uint32_t kOne = 0x3f800000u;  // 1.0f
    std::array<uint32_t, 9> bits;
    std::memcpy(bits.data(), &m, sizeof bits);
    if ((bits[2] | bits[5]) != 0 || bits[8] != kOne) return false;
    uint32_t special = 0;
    for (const size_t i : {0, 1, 3, 4, 6, 7}) {
        // An exponent of all ones (an infinity or a NaN) carries into the top bit; -0 is that bit alone.
        special |= ((bits[i] & 0x7f800000u) + 0x00800000u) | static_cast<uint32_t>(bits[i] == 0x80000000u) << 31;
    }
    return (special & 0x80000000u) == 0;
}

bool IsIdentity(const glm::mat3& m) {
    const glm::mat3 identity(1.0f);
    return std::memcmp(&m, &identity, sizeof m) == 0;
}

// Shapes are looked up a batch ahead of their use: the look-ups do not depend on one another, so
// their cache misses (a table of thousands of definitions is far larger than the caches) overlap
// instead of coming one after another.
constexpr size_t kLookAhead = 32;

// Sprites placing sprites (a chain, or a cycle in a hostile file) are followed kMaxSpriteNesting
// deep; deeper placements add nothing.
void Accumulate(const FrameDef& frame, const glm::mat3& parent, const std::vector<InstanceDef>& list,
                TBounds2D<float>& bounds, int32_t depth, Walk& walk) {
    std::vector<PlacementBounds>* placements = walk.placements;
    walk.placements = nullptr;  // for this list only, not the sprites'
    if (placements != nullptr) placements->assign(list.size(), PlacementBounds{});
    const bool identityParent = IsIdentity(parent);
    std::array<const ShapeDef*, kLookAhead> shapes{};
    for (size_t first = 0; first < list.size(); first += kLookAhead) {
        const size_t count = std::min(kLookAhead, list.size() - first);
        for (size_t k = 0; k < count; ++k) {
            const InstanceDef& entry = list[first + k];
            shapes[k] = entry.kind == InstanceKind::Shape ? frame.shapes.Find(entry.characterId) : nullptr;
        }
        for (size_t k = 0; k < count; ++k) {
            const InstanceDef& entry = list[first + k];
            if (--walk.budget < 0) return;
            const bool asPlaced = identityParent && IdentityTimesGivesBack(entry.matrix);
            const glm::mat3 world = asPlaced ? entry.matrix : parent * entry.matrix;
            if (entry.kind == InstanceKind::Sprite) {
                auto it = frame.sprites.find(entry.characterId);
                if (it == frame.sprites.end()) continue;
                if (depth >= kMaxSpriteNesting) {
                    walk.cut = true;
                    continue;
                }
                TBounds2D<float>* const drawn = walk.drawn;
                TBounds2D<float> spriteDrawn;
                // A sprite's filters spread all that it draws.
                if (drawn != nullptr && !entry.effects.filters.empty()) walk.drawn = &spriteDrawn;
                Accumulate(frame, world, it->second.displayList, bounds, depth + 1, walk);
                if (walk.drawn != drawn) {
                    walk.drawn = drawn;
                    WidenByFilters(spriteDrawn, entry.effects, parent);
                    drawn->Extend(spriteDrawn);
                }
                continue;
            }
            const TBounds2D<float> local = LocalBounds(frame, entry, shapes[k]);
            if (local.IsEmpty()) continue;
            // Entry matrices carry pixel translations; the bounds are twips.
            glm::mat3 twips = world;
            twips[2][0] *= 20.0f;
            twips[2][1] *= 20.0f;
            const TBounds2D<float> placed = TransformRect(local, twips);
            bounds.Extend(placed);
            if (walk.drawn != nullptr) {
                TBounds2D<float> drawn = shapes[k] != nullptr ? DrawnShapeBounds(*shapes[k], placed, twips) : placed;
                WidenByFilters(drawn, entry.effects, parent);
                walk.drawn->Extend(drawn);
            }
            if (placements != nullptr && (asPlaced || std::memcmp(&world, &entry.matrix, sizeof world) == 0)) {
                (*placements)[first + k] = {placed, true};
            }
        }
    }
}

void AccumulateList(const FrameDef& frame, const glm::mat3& parent, const std::vector<InstanceDef>& list,
                    TBounds2D<float>& bounds, std::vector<PlacementBounds>* placements,
                    TBounds2D<float>* drawn = nullptr) {
    Walk walk;
    walk.placements = placements;
    walk.drawn = drawn;
    Accumulate(frame, parent, list, bounds, 0, walk);
    if (walk.cut) {
        log::Warn("ComputeFrameBounds: sprites nest deeper than %d; the deeper ones are left out of the bounds",
                  kMaxSpriteNesting);
    }
}

}  // namespace

TBounds2D<float> TransformRect(const TBounds2D<float>& rect, const glm::mat3& m) {
    TBounds2D<float> out;
    const std::array<glm::vec2, 4> corners{rect.min, glm::vec2(rect.max.x, rect.min.y), rect.max,
                                           glm::vec2(rect.min.x, rect.max.y)};
    for (const glm::vec2& c : corners) {
        out.Extend(glm::vec2(m[0][0] * c.x + m[1][0] * c.y + m[2][0], m[0][1] * c.x + m[1][1] * c.y + m[2][1]));
    }
    return out;
}

void AccumulateDisplayListBounds(const FrameDef& frame, const glm::mat3& parent,
                                 const std::vector<InstanceDef>& displayList, TBounds2D<float>& bounds) {
    AccumulateList(frame, parent, displayList, bounds, nullptr);
}

TBounds2D<float> ComputeFrameBounds(const FrameDef& frame, std::vector<PlacementBounds>* placements,
                                    TBounds2D<float>* drawn) {
    TBounds2D<float> bounds;
    AccumulateList(frame, glm::mat3(1.0f), frame.displayList, bounds, placements, drawn);
    if (drawn != nullptr && !drawn->IsEmpty()) {
        drawn->min /= 20.0f;
        drawn->max /= 20.0f;
    }
    if (bounds.IsEmpty()) return bounds;
    bounds.min /= 20.0f;
    bounds.max /= 20.0f;
    return bounds;
}

}  // namespace talvo::xvg
