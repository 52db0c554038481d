/*
 * Builds one picker per style property by instantiating Pick with that property and its StyleBlock
 * getter, and collects them in property order into a constant table that PickerFor indexes.
 */
#include "document/style/StylePropertyPicker.h"

#include "document/generated/Model_document.h"

namespace talvo::tinyzdom2 {
namespace {

// A given block takes precedence: parent is then ignored, even when block lacks the value.
template <StyleProperty P, auto Getter>
bool Pick(const StyleBlock* block, const DeferredStyleBlock* parent, DeferredStyleBlock* out) {
    if (block != nullptr) {
        const bool supplies = (block->*Getter)().has_value();
        if (supplies && out != nullptr) {
            out->Set(P, block);
        }
        return supplies;
    }
    if (parent != nullptr) {
        const StyleBlock* supplier = parent->Get(P);
        if (supplier != nullptr && out != nullptr) {
            out->Set(P, supplier);
        }
        return supplier != nullptr;
    }
    // Neither given: reports an existing resolution without changing it.
    return out != nullptr && out->IsResolved(P);
}

}  // namespace

const std::array<StylePropertyPicker, kStylePropertyCount>& StylePropertyPickers() {
    static constexpr std::array<StylePropertyPicker, kStylePropertyCount> pickers = {
#define TALVO_STYLE_PROPERTY_PICKER(Name) &Pick<StyleProperty::Name, &StyleBlock::Get##Name>,
        TALVO_STYLE_PROPERTIES(TALVO_STYLE_PROPERTY_PICKER)
#undef TALVO_STYLE_PROPERTY_PICKER
    };
    return pickers;
}

}  // namespace talvo::tinyzdom2
