#include "vector/merge/XVGMerger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "foundation/log/Log.h"
#include "vector/entities/ShapeWhereDrawn.h"

namespace talvo::xvg {
namespace {

constexpr float kTwipsPerPixel = 20.0f;

// The matrix with its translation turned from pixels into twips, for bounds kept in twips.
glm::mat3 InTwips(glm::mat3 m) {
    m[2][0] *= kTwipsPerPixel;
    m[2][1] *= kTwipsPerPixel;
    return m;
}

// The bounding box of the four transformed corners.
TBounds2D<float> TransformBounds(const TBounds2D<float>& b, const glm::mat3& m) {
    if (b.min.x > b.max.x || b.min.y > b.max.y) return b;
    TBounds2D<float> out;
    for (const glm::vec2 corner : {b.min, glm::vec2(b.max.x, b.min.y), b.max, glm::vec2(b.min.x, b.max.y)}) {
        const glm::vec3 p = m * glm::vec3(corner, 1.0f);
        out.Extend(glm::vec2(p.x, p.y));
    }
    return out;
}

// Placed as defined: the identity, over a shape whose styles a transform leaves alone (solid
// fills, no strokes). A shape the loader converted holds moves, lines and curves at whole source
// units divided out, never a -0 that a transform would make +0: transforming it changes nothing.
bool PlacedAsDefined(const glm::mat3& m, const geometry::Shape2D& shape) {
    return m[0][0] == 1.0f && m[1][1] == 1.0f && m[1][0] == 0.0f && m[0][1] == 0.0f && m[2][0] == 0.0f &&
           m[2][1] == 0.0f && shape.GetStrokeStyles().empty() &&
           std::all_of(shape.GetFillStyles().begin(), shape.GetFillStyles().end(),
                       [](const geometry::FillStyle& fill) { return fill.GetColor() != nullptr; });
}

// The same bits, compared a word at a time without a call.
bool SameBits(const Cxform& a, const Cxform& b) {
    static_assert(sizeof(Cxform) == 8 * sizeof(float), "colour transforms compare bit for bit, with no padding");
    uint64_t x[4], y[4];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

// Every part a finite number.
bool IsFinite(const Cxform& c) {
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(c.scale[k]) || !std::isfinite(c.offset[k])) return false;
    }
    return true;
}

// No skew, and the same scale on both axes.
bool IsUniformScale(const glm::mat3& m) { return m[1][0] == 0.0f && m[0][1] == 0.0f && m[0][0] == m[1][1]; }

}  // namespace

uint32_t ShapePointCount(const geometry::Shape2D& shape) {
    // A contour not drawn into counts as the one point of its move, as it always has, so that
    // a merge's shapes group as before.
    return static_cast<uint32_t>(std::min<size_t>(shape.GetPointCountWithBareContours(), UINT32_MAX));
}

std::vector<int32_t> BuildLastMaskMap(const std::vector<InstanceDef>& list) {
    std::vector<int32_t> lastMask(list.size(), -1);
    std::vector<int32_t> masks;
    for (size_t i = 0; i < list.size(); ++i) {
        const InstanceDef& p = list[i];
        while (!masks.empty() && list[masks.back()].clipDepth < p.depth) masks.pop_back();
        lastMask[i] = masks.empty() ? -1 : masks.back();
        if (p.clipDepth != 0) {
            if (!masks.empty() && list[masks.back()].clipDepth < p.clipDepth) {
                log::Warn("BuildLastMaskMap:: overlapping clip masks detected");
            }
            masks.push_back(static_cast<int32_t>(i));
        }
    }
    return lastMask;
}

XVGMerger::XVGMerger(FrameDef& frame, uint32_t maxPoints, const std::vector<PlacementBounds>* stageBounds)
    : frame_(&frame), maxPoints_(maxPoints), stageBounds_(stageBounds) {
    int32_t largest = 0;
    auto scan = [&](const auto& map) {
        for (const auto& entry : map) largest = std::max(largest, entry.first);
    };
    scan(frame.shapes);
    scan(frame.fonts);
    scan(frame.texts);
    scan(frame.images);
    newDefId_ = largest + 1;
    firstMergedId_ = newDefId_;
}

void XVGMerger::Merge() {
    // A definition's last placement takes its shape instead of a copy: nothing reads it after.
    auto count = [this](const std::vector<InstanceDef>& list) {
        for (const InstanceDef& p : list) {
            if (p.kind != InstanceKind::Shape || p.characterId < 0) continue;
            const auto id = static_cast<size_t>(p.characterId);
            if (id >= placementsLeft_.size()) placementsLeft_.resize(std::max(id + 1, placementsLeft_.size() * 2), 0);
            ++placementsLeft_[p.characterId];
        }
    };
    count(frame_->displayList);
    for (const auto& [id, sprite] : frame_->sprites) count(sprite.displayList);
    ProcessDisplayList(frame_->displayList);
    for (auto& [id, sprite] : frame_->sprites) ProcessDisplayList(sprite.displayList);
    for (const auto& [fontId, font] : frame_->fonts) {
        for (const auto& [glyph, shapeId] : font.glyphShapes) {
            if (mergedShapes_.contains(shapeId)) continue;
            mergedShapes_[shapeId] = std::move(frame_->shapes[shapeId]);
        }
    }
    frame_->shapes = std::move(mergedShapes_);
    frame_->texts = std::move(mergedTexts_);
}

// Looked up for every member of a merge: kept inline.
inline const XVGMerger::ShapeSource& XVGMerger::SourceOf(ListState& state, size_t index) const {
    ShapeSource& source = state.sources[index];
    if (source.found) return source;
    source.found = true;
    source.def = frame_->shapes.Find((*state.input)[index].characterId);
    if (source.def == nullptr) return source;
    source.points = source.def->shape ? ShapePointCount(*source.def->shape) : 0;
    return source;
}

inline TBounds2D<float> XVGMerger::PlacedBounds(const ListState& state, size_t index, const ShapeDef& s) {
    // The frame bounds took the same corners through the same matrix where they set an entry.
    if (state.known != nullptr && (*state.known)[index].set) return (*state.known)[index].bounds;
    return TransformBounds(s.bounds, InTwips((*state.input)[index].matrix));
}

bool XVGMerger::CanMerge(const InstanceDef& a, int32_t maskA, const InstanceDef& b, int32_t maskB) {
    return a.kind == b.kind && (a.kind == InstanceKind::Shape || a.kind == InstanceKind::Text) &&
           a.colorTransform == b.colorTransform && a.clipDepth == b.clipDepth && maskA == maskB &&
           a.effects.IsEmpty() && b.effects.IsEmpty();
}

bool XVGMerger::JoinsLastRun(const ListState& state, const InstanceDef& p, int32_t mask) const {
    // Only a merged definition takes more shapes; a placement passed through keeps its own.
    if (state.output.empty()) return false;
    const InstanceDef& last = state.output.back();
    if (last.kind != InstanceKind::Shape || last.characterId < firstMergedId_ || p.kind != InstanceKind::Shape ||
        last.clipDepth != p.clipDepth || state.outputMask.back() != mask || !last.effects.IsEmpty() ||
        !p.effects.IsEmpty()) {
        return false;
    }
    // A colour transform the same bit for bit as the run's finite one is equal to it: the
    // comparison of each part is left to the others (a -0 for a +0, or either not finite).
    if (state.lastLookFinite && SameBits(last.colorTransform, p.colorTransform)) return true;
    return last.colorTransform == p.colorTransform;
}

void XVGMerger::ProcessDisplayList(std::vector<InstanceDef>& list) {
    ListState state;
    state.input = &list;
    state.inputMask = BuildLastMaskMap(list);
    state.output.reserve(list.size());
    state.outputMask.reserve(list.size());
    state.sources.resize(list.size());
    if (&list == &frame_->displayList && stageBounds_ != nullptr && stageBounds_->size() == list.size()) {
        state.known = stageBounds_;
    }
    for (size_t i = 0; i < list.size();) {
        const InstanceDef& p = list[i];
        if (p.kind == InstanceKind::Text) {
            ProcessText(state, i == 0 ? nullptr : &list[i - 1], i);
            ++i;
            continue;
        }
        if (!state.pendingTexts.empty()) FlushTexts(state);
        switch (p.kind) {
            case InstanceKind::Sprite:
            case InstanceKind::Image:
                state.output.push_back(p);
                state.outputMask.push_back(state.inputMask[i]);
                break;
            case InstanceKind::Shape:
                if (ProcessShape(state, i)) {
                    i = ContinueRun(state, i + 1);
                    continue;
                }
                break;
            default:
                break;
        }
        ++i;
    }
    FlushTexts(state);
    EndRun(state);
    list = std::move(state.output);
}

void XVGMerger::EndRun(ListState& state) {
    // A run whose room was guessed gives back what it did not use, while its last entries are
    // still in the cache.
    if (state.lastMerged != nullptr && state.lastGrows) state.lastMerged->shape->ShrinkToFit();
    state.lastGrows = false;
}

bool XVGMerger::ProcessShape(ListState& state, size_t index) {
    const InstanceDef& p = (*state.input)[index];
    const int32_t mask = state.inputMask[index];
    const ShapeSource& source = SourceOf(state, index);
    if (source.def == nullptr) {
        log::Warn("XVGMerger::ProcessShape: def ID %d not found", p.characterId);
        return false;
    }
    ShapeDef& s = *source.def;
    const uint32_t shapePoints = source.points;

    if (PassesThrough(p, s)) {
        // Its strokes are built where it is drawn, through its own placement and the sprites around
        // it (the entity factory), from its definition as it is.
        if (!mergedShapes_.contains(p.characterId)) {
            ShapeDef& kept = mergedShapes_[p.characterId];
            kept.id = s.id;
            kept.bounds = s.bounds;
            kept.shape = s.shape->Clone();
        }
        state.output.push_back(p);
        state.outputMask.push_back(mask);
        return false;
    }

    ShapeDef* merged = nullptr;
    bool alone = false;  // the merged shape made here will hold this placement's shape only
    if (uint64_t{shapePoints} + state.lastShapePoints <= maxPoints_ && JoinsLastRun(state, p, mask)) {
        merged = state.lastMerged;
    }
    if (merged == nullptr) {
        InstanceDef n;
        n.colorTransform = p.colorTransform;
        n.depth = p.depth;
        n.clipDepth = p.clipDepth;
        n.effects = p.effects;
        n.kind = p.kind;
        n.characterId = newDefId_;
        state.output.push_back(n);
        state.outputMask.push_back(mask);
        state.lastLookFinite = IsFinite(n.colorTransform);
        ShapeDef& def = mergedShapes_[newDefId_];
        def.shape = geometry::Shape2D::Create();
        def.id = newDefId_;
        EndRun(state);
        state.recentFills.Clear();
        alone = ReserveForMembers(state, index, *def.shape) == 1;
        state.lastMerged = &def;
        ++newDefId_;
        merged = &def;
        state.lastShapePoints = 0;
    }
    state.lastShapePoints += shapePoints;

    if (s.shape) {
        const size_t id = static_cast<size_t>(p.characterId);
        const bool last = p.characterId >= 0 && id < placementsLeft_.size() && --placementsLeft_[id] == 0;
        const glm::mat3& m = p.matrix;
        // A member joining others is written into the merged shape where it is placed, without a
        // placed copy of its own first.
        if (!alone && p.clipDepth == 0 &&
            merged->shape->AppendTransformed(*s.shape, m[0][0], m[1][0], m[0][1], m[1][1], m[2][0], m[2][1],
                                             &state.recentFills)) {
            if (last) s.shape.reset();
            merged->bounds.Extend(PlacedBounds(state, index, s));
            return true;
        }
        // The merged shape's fills change here other than through its remembered ones.
        state.recentFills.Clear();
        OwnedShape copy = last ? std::move(s.shape) : OwnedShape(s.shape->Clone());
        if (!PlacedAsDefined(m, *copy)) copy->Transform(m[0][0], m[1][0], m[0][1], m[1][1], m[2][0], m[2][1]);
        // A mask's colours never show: only its outline counts.
        if (p.clipDepth != 0) copy->ResetStyles();
        // A merged shape of one member is that member's shape: appending it to an empty shape
        // would copy it whole to the same contours and styles (its styles are distinct already,
        // and stay so under a transform that can be undone).
        const bool invertible = static_cast<double>(m[0][0]) * m[1][1] - static_cast<double>(m[1][0]) * m[0][1] != 0.0;
        if (alone && invertible) {
            merged->shape = std::move(copy);
        } else {
            merged->shape->Append(std::move(*copy));
        }
    }
    merged->bounds.Extend(PlacedBounds(state, index, s));
    return false;
}

size_t XVGMerger::ContinueRun(ListState& state, size_t next) {
    // ProcessShape's road for a member that joins the run and is appended where it is placed,
    // with what holds for the whole run (the run's placement, its mask and its shape) taken once.
    const std::vector<InstanceDef>& list = *state.input;
    ShapeDef& merged = *state.lastMerged;
    const InstanceDef& run = state.output.back();
    const int32_t runMask = state.outputMask.back();
    if (run.clipDepth != 0 || !run.effects.IsEmpty()) return next;
    geometry::Shape2D::PlainRun plain(*merged.shape, &state.recentFills);
    for (; next < list.size(); ++next) {
        const InstanceDef& p = list[next];
        if (p.kind != InstanceKind::Shape || p.clipDepth != 0 || state.inputMask[next] != runMask ||
            !p.effects.IsEmpty() || !(state.lastLookFinite && SameBits(run.colorTransform, p.colorTransform))) {
            break;
        }
        const ShapeSource& source = SourceOf(state, next);
        if (source.def == nullptr || !source.def->shape) break;
        ShapeDef& s = *source.def;
        if (uint64_t{source.points} + state.lastShapePoints > maxPoints_ || PassesThrough(p, s)) break;
        const glm::mat3& m = p.matrix;
        if (!plain.Append(*s.shape, m[0][0], m[1][0], m[0][1], m[1][1], m[2][0], m[2][1])) break;
        state.lastShapePoints += source.points;
        const auto id = static_cast<size_t>(p.characterId);
        if (p.characterId >= 0 && id < placementsLeft_.size() && --placementsLeft_[id] == 0) s.shape.reset();
        merged.bounds.Extend(PlacedBounds(state, next, s));
    }
    return next;
}

bool XVGMerger::PassesThrough(const InstanceDef& p, const ShapeDef& s) {
    // The strokes first: most shapes have none, and the matrix test is the dearer one.
    return s.shape && p.clipDepth == 0 && !s.shape->GetStrokeStyles().empty() && HasScalingStroke(*s.shape) &&
           !IsSimilarity(glm::dmat2(glm::mat2(p.matrix)));
}

size_t XVGMerger::ReserveForMembers(ListState& state, size_t first, geometry::Shape2D& merged) const {
    // The placements from `first` on that will join: shapes that merge with the first one, up to
    // the point budget (the first joins whatever its size). A placement not found draws nothing
    // and leaves the run going, as ProcessShape does. Only the first members are looked at: they
    // are merged next, while still in the cache, whereas a look over a run of thousands would
    // bring each of their shapes in once more before its merge.
    const std::vector<InstanceDef>& list = *state.input;
    const InstanceDef& head = list[first];
    uint64_t points = 0;
    size_t members = 0, contours = 0, verbs = 0, pointEntries = 0;
    size_t end = first;
    bool cut = false;  // the run may go on past the members looked at
    for (; end < list.size(); ++end) {
        if (members == kMembersLookedAt) {
            cut = true;
            break;
        }
        const InstanceDef& p = list[end];
        if (p.kind != InstanceKind::Shape || !CanMerge(head, state.inputMask[first], p, state.inputMask[end])) break;
        const ShapeSource& source = SourceOf(state, end);
        if (source.def == nullptr) continue;
        const ShapeDef& s = *source.def;
        if (PassesThrough(p, s)) break;
        if (!s.shape) continue;
        points += source.points;
        if (end > first && points > maxPoints_) break;
        // A member's bare last contour is dropped by the next member's append.
        const size_t shapeContours = s.shape->GetContourCount();
        contours += shapeContours - (shapeContours != 0 && s.shape->LastContourIsBare() ? 1 : 0);
        verbs += s.shape->GetVerbCount();
        pointEntries += s.shape->GetPointCount();
        ++members;
    }
    double scale = 1.0;
    if (cut && points > 0) {
        // The rest of the run taken to be like its start, up to the point budget and the list's
        // end. Members that join others stay within the budget together, and no list of a shape
        // outnumbers its point count, so the guess never exceeds the budget in any list.
        const double byBudget = static_cast<double>(maxPoints_) / static_cast<double>(points);
        const double byList = static_cast<double>(list.size() - first) / static_cast<double>(end - first);
        scale = std::max(1.0, std::min(byBudget, byList));
        state.lastGrows = true;
    }
    const auto room = [&](size_t count) {
        return std::min(static_cast<size_t>(std::ceil(static_cast<double>(count) * scale)),
                        std::max<size_t>(count, maxPoints_));
    };
    merged.Reserve(room(contours) + 1, room(verbs), room(pointEntries));
    return members;
}

void XVGMerger::ProcessText(ListState& state, const InstanceDef* previous, size_t index) {
    const InstanceDef& p = (*state.input)[index];
    const auto text = frame_->texts.find(p.characterId);
    if (text == frame_->texts.end()) {
        log::Warn("XVGMerger::ProcessText: text def ID %d not found", p.characterId);
        return;
    }
    const TextDef& t = text->second;
    if (t.glyphs.empty()) return;
    if (previous != nullptr) {
        if (previous->kind == InstanceKind::Text) {
            const auto prevText = frame_->texts.find(previous->characterId);
            if (prevText == frame_->texts.end()) {
                log::Warn("XVGMerger::ProcessText: previous text def ID %d not found", previous->characterId);
                return;
            }
            const int32_t previousMask = state.inputMask[index - 1];
            const bool mergeable = CanMerge(*previous, previousMask, p, state.inputMask[index]) &&
                                   IsUniformScale(previous->matrix) && IsUniformScale(p.matrix) &&
                                   IsUniformScale(prevText->second.matrix) && IsUniformScale(t.matrix);
            if (!mergeable) FlushTexts(state);
        } else {
            FlushTexts(state);
        }
    }
    state.pendingTexts.push_back({&t, &p});
    state.pendingMasks.push_back(state.inputMask[index]);
}

void XVGMerger::FlushTexts(ListState& state) {
    if (state.pendingTexts.empty()) return;
    const PendingText& first = state.pendingTexts.front();
    const glm::mat3 b = first.instance->matrix * first.textDef->matrix;
    // A zero scale cannot be undone; such a run is invisible, so its glyphs need not move.
    const bool invertible = glm::determinant(glm::dmat3(b)) != 0.0;
    const glm::dmat3 bInverse = invertible ? glm::inverse(glm::dmat3(b)) : glm::dmat3(1.0);

    TextDef merged;
    for (size_t k = 0; k < state.pendingTexts.size(); ++k) {
        const PendingText& item = state.pendingTexts[k];
        const glm::dmat3 r = bInverse * glm::dmat3(item.instance->matrix * item.textDef->matrix);
        merged.bounds.Extend(TransformBounds(item.textDef->bounds,
                                             InTwips(glm::mat3(bInverse * glm::dmat3(item.instance->matrix)))));
        for (TextGlyph glyph : item.textDef->glyphs) {
            if (k > 0 && invertible) {
                const double x = glyph.x, y = glyph.y;
                glyph.x = static_cast<float>(r[0][0] * x + r[1][0] * y + r[2][0]);
                glyph.y = static_cast<float>(r[0][1] * x + r[1][1] * y + r[2][1]);
                glyph.scale = static_cast<float>(glyph.scale * r[0][0]);
            }
            merged.glyphs.push_back(glyph);
        }
    }
    merged.id = newDefId_;
    mergedTexts_[newDefId_] = std::move(merged);

    InstanceDef placement;
    placement.matrix = b;
    placement.colorTransform = first.instance->colorTransform;
    placement.depth = first.instance->depth;
    placement.clipDepth = first.instance->clipDepth;
    placement.effects = first.instance->effects;
    placement.characterId = newDefId_;
    placement.kind = InstanceKind::Text;
    state.output.push_back(placement);
    state.outputMask.push_back(state.pendingMasks.front());
    ++newDefId_;
    state.pendingTexts.clear();
    state.pendingMasks.clear();
}

}  // namespace talvo::xvg
