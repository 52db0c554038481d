#pragma once
// The per-element result of the cascade: for each style property the StyleBlock that supplies
// it, or null while it is unresolved. The value itself stays in the supplier, which outlives the
// style sheet's use (a document declaration or a built-in one).

#include <array>

#include "document/generated/ModelFwd.h"
#include "document/style/StyleProperty.h"

namespace talvo::tinyzdom2 {

class DeferredStyleBlock {
public:
    const StyleBlock* Get(StyleProperty property) const { return slots_[SlotOf(property)]; }
    void Set(StyleProperty property, const StyleBlock* supplier) { slots_[SlotOf(property)] = supplier; }
    bool IsResolved(StyleProperty property) const { return Get(property) != nullptr; }

private:
    std::array<const StyleBlock*, kStylePropertyCount> slots_{};
};

}  // namespace talvo::tinyzdom2
