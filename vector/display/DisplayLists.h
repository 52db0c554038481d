#pragma once
// The first-frame display lists of a SWF file: placements on the stage, in sprites and in the up
// state of buttons, resolved against the definitions read so far.

#include <optional>
#include <vector>

#include "vector/model/FrameDef.h"
#include "vector/swf/Conversions.h"
#include "vector/swf/Filters.h"
#include "vector/swf/Records.h"
#include "vector/swf/Tags.h"

namespace talvo::xvg {

// Multiply and add terms over 256; absent terms stay multiply 1 and add 0.
Cxform CxformFromSWF(const swf::CXFORM& cxform);

// The effects of a placement: its blend mode and the filters that are drawn (drop shadow, blur,
// glow, bevel), in order; null entries and other kinds are left out.
geometry::EntityEffects EffectsFromSWF(const std::vector<std::unique_ptr<swf::FILTER>>& filters, uint8_t blendMode);

// Appends the instance a placement makes to `list`, or nothing (false, with a warning) when its
// character is not defined yet. Only what the first frame shows is taken: no moves or names.
bool AppendInstanceFromPlacement(const swf::PLACEOBJECT& place, const FrameDef& frame, std::vector<InstanceDef>& list);

// The kind of the entry AppendPlainPlacement made last, resolved as AppendInstanceFromPlacement
// resolves it: the entry dropped (false, with a warning) when its character is not defined yet.
bool ResolvePlainPlacement(const FrameDef& frame, std::vector<InstanceDef>& list);

// The same as AppendInstanceFromPlacement for a placement of at most a character and a matrix,
// read without a tag: it has no colour transform, clip depth, filters or blend mode (a
// PLACEOBJECT3's effects are then the default ones) and places no image. A file of thousands of
// placements most often places the shape it defined just before: `knownShape`, a character known
// to be a shape (-1 for none), is placed without a look-up. Inline: it runs for every placement.
[[gnu::always_inline]] inline bool AppendPlainPlacement(const swf::PlainPlacement& place, const FrameDef& frame,
                                                        std::vector<InstanceDef>& list, int32_t knownShape = -1) {
    constexpr float kTwipsPerPixel = 20.0f;
    InstanceDef& instance = list.emplace_back();
    instance.characterId = place.Has(swf::PlaceFlag::HasCharacterId) ? int32_t{place.ID} : 0;
    instance.depth = place.depth;
    if (place.Has(swf::PlaceFlag::HasMatrix)) instance.matrix = Matrix3FromSWFMatrix(place.matrix, kTwipsPerPixel);
    if (instance.characterId != knownShape) return ResolvePlainPlacement(frame, list);
    instance.kind = InstanceKind::Shape;
    return true;
}

// Stable, so that objects placed at one depth keep their file order.
void SortByDepth(std::vector<InstanceDef>& list);

// sprites[id] with the placements of the sprite's first frame.
void AddSprite(const swf::DEFINESPRITE& sprite, FrameDef& frame);

// sprites[id] with the button's up-state records; the records are sorted by depth in place.
void AddButton(swf::DEFINEBUTTON& button, FrameDef& frame);

}  // namespace talvo::xvg
