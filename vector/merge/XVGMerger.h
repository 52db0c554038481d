#pragma once
// Bakes runs of consecutive shape placements into one shape, and runs of consecutive text
// placements into one text, in every display list of a loaded frame, so that a frame of thousands
// of small placements draws as a few. Placements merge only when they look the same under their
// colour transform and clip mask; sprites and images pass through, and so do shapes with strokes
// placed so that baking would change their strokes (scaled unevenly or skewed: the entity factory
// draws them through the placement and the sprites around it together, see ShapeWhereDrawn.h).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vector/model/FrameBounds.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

// The point budget the load job gives one merged shape.
inline constexpr uint32_t kMergedShapeMaxPoints = 8191;

// Points stored in all contours of a shape, a contour not drawn into counting as one.
uint32_t ShapePointCount(const geometry::Shape2D& shape);

class XVGMerger {
public:
    // How many members of a run the room of its merged shape is worked out from.
    static constexpr size_t kMembersLookedAt = 32;

    // `stageBounds`, when given, are the frame bounds' entries for the stage's list, taken
    // instead of working the same numbers out again.
    XVGMerger(FrameDef& frame, uint32_t maxPoints, const std::vector<PlacementBounds>* stageBounds = nullptr);
    // Rewrites every display list and replaces the frame's shapes and texts by the merged ones
    // (and the glyph shapes of its fonts). Called once.
    void Merge();

private:
    struct PendingText {
        const TextDef* textDef;
        const InstanceDef* instance;
    };
    struct ShapeSource {
        ShapeDef* def = nullptr;  // null: not in the frame
        uint32_t points = 0;
        bool found = false;  // looked up already
    };
    struct ListState {
        const std::vector<InstanceDef>* input = nullptr;
        // Index into the input of the innermost clip mask over each input placement; -1: none.
        std::vector<int32_t> inputMask;
        std::vector<InstanceDef> output;
        std::vector<int32_t> outputMask;  // the same for each output entry
        std::vector<PendingText> pendingTexts;
        std::vector<int32_t> pendingMasks;
        // Points of the merged shape the last output entry places, counted as members join it.
        uint64_t lastShapePoints = 0;
        // The merged shape made last in this list (the one a merged last output entry places).
        ShapeDef* lastMerged = nullptr;
        // Its placement's colour transform is all finite numbers.
        bool lastLookFinite = false;
        // Its room was guessed from its first members: what it does not use is given back
        // once its run ends.
        bool lastGrows = false;
        // The fills its members found in it last.
        geometry::Shape2D::RecentFills recentFills;
        // Each input placement's shape definition and its point count, found once: the look-ahead
        // that sizes a merged shape and the merge itself both need them.
        std::vector<ShapeSource> sources;
        // The bounds of its placements known already, one for each; null when none are.
        const std::vector<PlacementBounds>* known = nullptr;
    };

    void ProcessDisplayList(std::vector<InstanceDef>& list);
    // True when the placement joined a run of merged shapes, appended where it is placed.
    bool ProcessShape(ListState& state, size_t index);
    // Takes the placements from `next` on into the run the last one joined, as long as ProcessShape
    // would append them so. Returns the first placement not taken.
    size_t ContinueRun(ListState& state, size_t next);
    // The merged shape made last takes no more members.
    static void EndRun(ListState& state);
    const ShapeSource& SourceOf(ListState& state, size_t index) const;
    // A stroked shape placed so that baking would change its strokes keeps its own placement.
    static bool PassesThrough(const InstanceDef& p, const ShapeDef& s);
    // Room in a new merged shape for the shapes of the placements that will join it, from the
    // first kMembersLookedAt of them. Returns how many of those join it: 1 only when no other does.
    size_t ReserveForMembers(ListState& state, size_t first, geometry::Shape2D& merged) const;
    void ProcessText(ListState& state, const InstanceDef* previous, size_t index);
    void FlushTexts(ListState& state);
    // The bounds in twips of the input placement's shape where it is placed.
    static TBounds2D<float> PlacedBounds(const ListState& state, size_t index, const ShapeDef& s);
    static bool CanMerge(const InstanceDef& a, int32_t maskA, const InstanceDef& b, int32_t maskB);
    // The shape placement merges with the last output entry, a merged shape (CanMerge, taking what
    // is known of that entry's look).
    bool JoinsLastRun(const ListState& state, const InstanceDef& p, int32_t mask) const;

    FrameDef* frame_;
    int32_t firstMergedId_ = 1;
    int32_t newDefId_ = 1;
    ShapeTable mergedShapes_;
    std::unordered_map<int32_t, TextDef> mergedTexts_;
    // Shape placements of each definition not yet merged, over every display list, by id (SWF
    // ids are 16-bit, and glyph shapes are never placed).
    std::vector<int32_t> placementsLeft_;
    uint32_t maxPoints_;
    const std::vector<PlacementBounds>* stageBounds_;
};

// For each placement, the index of the innermost clip mask covering it (-1: none); warns once per
// mask that reaches past the mask it is placed under.
std::vector<int32_t> BuildLastMaskMap(const std::vector<InstanceDef>& list);

}  // namespace talvo::xvg
