#pragma once
// One picker per style property resolves that property for the cascade. Called as
// picker(block, parent, out):
//   block given:      whether block's value of the property is engaged (its presence flag is not
//                     consulted); if so and out is given, out's slot becomes block.
//   only parent:      whether parent's slot is filled; if so and out is given, out copies it.
//   neither:          whether out is given and its slot is already filled.

#include <array>

#include "document/style/DeferredStyleBlock.h"
#include "document/style/StyleProperty.h"

namespace talvo::tinyzdom2 {

using StylePropertyPicker = bool (*)(const StyleBlock* block, const DeferredStyleBlock* parent,
                                     DeferredStyleBlock* out);

// The pickers in property order.
const std::array<StylePropertyPicker, kStylePropertyCount>& StylePropertyPickers();

inline StylePropertyPicker PickerFor(StyleProperty property) { return StylePropertyPickers()[SlotOf(property)]; }

}  // namespace talvo::tinyzdom2
