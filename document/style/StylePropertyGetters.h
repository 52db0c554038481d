#pragma once
// The resolving property getters of an element's style. The style of an element (ElementStyle)
// derives from StylePropertyGetters<ElementStyle> and supplies
//     void Resolve(StylePropertyPicker picker) const;               // runs the cascade for one property
//     const DeferredStyleBlock& GetDeferredStyleBlock() const;      // the element's resolved slots
// Each getter resolves its property on first use and returns the supplier's value by reference,
// valid while the supplying declaration lives.

#include <type_traits>

#include "document/generated/Model_document.h"
#include "document/style/DeferredStyleBlock.h"
#include "document/style/StyleProperty.h"
#include "document/style/StylePropertyPicker.h"

namespace talvo::tinyzdom2 {

// The Maybe<T> a StyleBlock getter returns.
template <auto Getter>
using StylePropertyValue = std::remove_cvref_t<decltype((std::declval<const StyleBlock&>().*Getter)())>;

template <class Self>
class StylePropertyGetters {
public:
#define TALVO_STYLE_PROPERTY_GETTER(Name)                                              \
    const StylePropertyValue<&StyleBlock::Get##Name>& Get##Name() const {              \
        return Supplied<&StyleBlock::Get##Name>(StyleProperty::Name);                   \
    }
    TALVO_STYLE_PROPERTIES(TALVO_STYLE_PROPERTY_GETTER)
#undef TALVO_STYLE_PROPERTY_GETTER

    // Resolves every property, in property order.
    void ResolveAll() const {
        for (StylePropertyPicker picker : StylePropertyPickers()) {
            Element().Resolve(picker);
        }
    }

private:
    const Self& Element() const { return static_cast<const Self&>(*this); }

    template <auto Getter>
    const StylePropertyValue<Getter>& Supplied(StyleProperty property) const {
        Element().Resolve(PickerFor(property));
        if (const StyleBlock* supplier = Element().GetDeferredStyleBlock().Get(property)) {
            return (supplier->*Getter)();
        }
        // Only a sheet without the built-in universal declaration leaves a property unsupplied.
        static const StylePropertyValue<Getter> nothing;
        return nothing;
    }
};

}  // namespace talvo::tinyzdom2
