#pragma once
// The tag of a sum value seen through its sum: the tag of its variant, or for an unknown variant
// the tag it was read with. Styled values are looked up in a style sheet under this name.

#include <cstdint>

#include "document/tinyzdom2/Sum.h"

namespace talvo::tinyzdom2 {

template <class S>
const char* VariantTag(const S& value) {
    const int32_t kind = value.GetKind();
    if (kind >= 0 && kind < S::kVariantCount) {
        return S::Tags()[kind].tag;  // the tag table is in index order
    }
    return dynamic_cast<const BasicUnknownConstructor&>(value).GetTag();
}

}  // namespace talvo::tinyzdom2
