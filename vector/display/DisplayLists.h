#pragma once
// The first-frame display lists of a SWF file: placements on the stage, in sprites and in the up
// state of buttons, resolved against the definitions read so far.

#include <optional>
#include <vector>

#include "vector/model/FrameDef.h"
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

// The same for a placement of at most a character and a matrix, read without a tag.
bool AppendPlainPlacement(const swf::PlainPlacement& place, const FrameDef& frame, std::vector<InstanceDef>& list);

// Stable, so that objects placed at one depth keep their file order.
void SortByDepth(std::vector<InstanceDef>& list);

// sprites[id] with the placements of the sprite's first frame.
void AddSprite(const swf::DEFINESPRITE& sprite, FrameDef& frame);

// sprites[id] with the button's up-state records; the records are sorted by depth in place.
void AddButton(swf::DEFINEBUTTON& button, FrameDef& frame);

}  // namespace talvo::xvg
