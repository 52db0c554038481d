#pragma once
// The 24 style properties of a StyleBlock, numbered in the order of its field table. Property k
// owns slot k of a DeferredStyleBlock and picker k. The generator writes the list from the schema
// description, where StyleBlock is a listed record.

#include <cstddef>

#include "document/generated/ModelFwd.h"

// X(Name) for each property, where StyleBlock::Get##Name reads it.
#define TALVO_STYLE_PROPERTIES(X) TALVO_STYLE_BLOCK_FIELDS(X)

namespace talvo::tinyzdom2 {

enum class StyleProperty : int {
#define TALVO_STYLE_PROPERTY_ENUMERATOR(Name) Name,
    TALVO_STYLE_PROPERTIES(TALVO_STYLE_PROPERTY_ENUMERATOR)
#undef TALVO_STYLE_PROPERTY_ENUMERATOR
};

inline constexpr std::size_t kStylePropertyCount = 0
#define TALVO_STYLE_PROPERTY_COUNT(Name) +1
    TALVO_STYLE_PROPERTIES(TALVO_STYLE_PROPERTY_COUNT)
#undef TALVO_STYLE_PROPERTY_COUNT
    ;

constexpr std::size_t SlotOf(StyleProperty property) { return static_cast<std::size_t>(property); }

}  // namespace talvo::tinyzdom2
