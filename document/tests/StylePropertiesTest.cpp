// Style property pickers, the resolved slots of an element and the resolving getters, driven by
// a stand-in for the style sheet that offers declarations in a fixed order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/style/DefaultStyleDeclarations.h"
#include "document/style/StylePropertyGetters.h"
#include "document/tinyzdom2/Names.h"

namespace talvo::tinyzdom2 {
namespace {

TEST(StylePropertyTest, PropertyNumbersFollowTheStyleBlockTable) {
    const std::vector<FieldInfo>& fields = StyleBlock::Fields();
    ASSERT_EQ(fields.size(), kStylePropertyCount);
#define TALVO_EXPECT_SLOT(Name) EXPECT_EQ(LowerFirst(#Name), fields[SlotOf(StyleProperty::Name)].name);
    TALVO_STYLE_PROPERTIES(TALVO_EXPECT_SLOT)
#undef TALVO_EXPECT_SLOT
}

// The universal built-in declaration sets every property.
const StyleBlock& FullBlock() { return *DefaultStyleDeclarations()[0].style; }

std::vector<std::size_t> FilledSlots(const DeferredStyleBlock& deferred) {
    std::vector<std::size_t> filled;
    for (std::size_t k = 0; k < kStylePropertyCount; ++k) {
        if (deferred.IsResolved(static_cast<StyleProperty>(k))) {
            filled.push_back(k);
        }
    }
    return filled;
}

TEST(StylePropertyPickerTest, EachPickerTouchesOnlyItsOwnSlot) {
    const StyleBlock empty;
    for (std::size_t k = 0; k < kStylePropertyCount; ++k) {
        const StyleProperty property = static_cast<StyleProperty>(k);
        const StylePropertyPicker pick = PickerFor(property);

        DeferredStyleBlock out;
        EXPECT_FALSE(pick(&empty, nullptr, &out)) << k;
        EXPECT_FALSE(pick(nullptr, nullptr, &out)) << k;  // not resolved yet
        EXPECT_TRUE(pick(&FullBlock(), nullptr, nullptr)) << k;  // a test whether the block sets it
        EXPECT_TRUE(FilledSlots(out).empty()) << k;

        EXPECT_TRUE(pick(&FullBlock(), nullptr, &out)) << k;
        EXPECT_EQ(FilledSlots(out), std::vector<std::size_t>{k});
        EXPECT_EQ(out.Get(property), &FullBlock());
        EXPECT_TRUE(pick(nullptr, nullptr, &out)) << k;  // resolved
        EXPECT_FALSE(pick(nullptr, nullptr, nullptr)) << k;

        DeferredStyleBlock child;
        EXPECT_FALSE(pick(nullptr, &child, &out)) << k;  // an unresolved parent supplies nothing
        EXPECT_TRUE(pick(nullptr, &out, &child)) << k;  // a resolved one passes its supplier on
        EXPECT_EQ(FilledSlots(child), std::vector<std::size_t>{k});
        EXPECT_EQ(child.Get(property), &FullBlock());
    }
}

TEST(StylePropertyPickerTest, PresentButEmptySuppliesNothing) {
    StyleBlock block;
    block.SetPadding(std::nullopt);  // as read from <padding><nothing/></padding>
    block.SetColorFilter(UniquePtr<ColorFilter>());  // engaged, though it holds no object
    ASSERT_TRUE(block.IsPaddingPresent());
    DeferredStyleBlock out;
    EXPECT_FALSE(PickerFor(StyleProperty::Padding)(&block, nullptr, &out));
    EXPECT_TRUE(PickerFor(StyleProperty::ColorFilter)(&block, nullptr, &out));
    EXPECT_EQ(FilledSlots(out), std::vector<std::size_t>{SlotOf(StyleProperty::ColorFilter)});
}

// Stands in for an element's style: offers its declarations first to last, the way the style
// sheet offers the cascade's candidates, and counts the searches.
class FakeElementStyle : public StylePropertyGetters<FakeElementStyle> {
public:
    explicit FakeElementStyle(std::vector<const StyleBlock*> candidates) : candidates_(std::move(candidates)) {}

    void Resolve(StylePropertyPicker pick) const {
        if (pick(nullptr, nullptr, &deferred_)) {
            return;
        }
        ++searches_;
        for (const StyleBlock* candidate : candidates_) {
            if (pick(candidate, nullptr, &deferred_)) {
                return;
            }
        }
    }
    const DeferredStyleBlock& GetDeferredStyleBlock() const { return deferred_; }
    int Searches() const { return searches_; }

private:
    std::vector<const StyleBlock*> candidates_;
    mutable DeferredStyleBlock deferred_;
    mutable int searches_ = 0;
};

TEST(StylePropertyGettersTest, FirstCandidateThatSetsThePropertySupplies) {
    StyleBlock own;
    own.SetAlpha(0.25);
    own.SetPadding(std::nullopt);
    own.SetFillType(FillType(FillType::kRadial));
    FakeElementStyle style({&own, &FullBlock()});

    EXPECT_EQ(&style.GetAlpha(), &own.GetAlpha());  // the supplier's own value, by reference
    EXPECT_EQ(style.GetAlpha(), 0.25);
    EXPECT_EQ(style.GetPadding(), 0.0);  // Nothing in the first block: the next one supplies
    EXPECT_STREQ(style.GetFillType()->GetText(), "radial");
    EXPECT_EQ(style.GetThickness(), 15.0);
    ASSERT_TRUE(style.GetColorFilter().has_value());
    EXPECT_EQ((*style.GetColorFilter())->GetKind(), 0);  // NoColorFilter
    EXPECT_EQ(*style.GetFontClass(), "body");
    EXPECT_EQ(style.GetBorderColor()->blue, 0xFF);

    const int searches = style.Searches();
    own.SetAlpha(0.75);  // the resolved slot names the block, so the value follows it
    EXPECT_EQ(style.GetAlpha(), 0.75);
    EXPECT_EQ(style.Searches(), searches);  // resolved once, then read from the slot
}

TEST(StylePropertyGettersTest, UnsuppliedPropertyIsNothingAndIsSearchedAgain) {
    StyleBlock own;
    own.SetRadius(4.0);
    FakeElementStyle style({&own});
    EXPECT_EQ(style.GetRadius(), 4.0);
    EXPECT_FALSE(style.GetAlpha().has_value());
    EXPECT_FALSE(style.GetColorFilter().has_value());
    const int searches = style.Searches();
    EXPECT_FALSE(style.GetAlpha().has_value());
    EXPECT_EQ(style.Searches(), searches + 1);
}

TEST(StylePropertyGettersTest, ResolveAllFillsEverySlot) {
    StyleBlock own;
    own.SetColor(Color{1, 2, 3});
    FakeElementStyle style({&own, &FullBlock()});
    style.ResolveAll();
    const DeferredStyleBlock& deferred = style.GetDeferredStyleBlock();
    EXPECT_EQ(FilledSlots(deferred).size(), kStylePropertyCount);
    EXPECT_EQ(deferred.Get(StyleProperty::Color), &own);
    EXPECT_EQ(deferred.Get(StyleProperty::Thickness), &FullBlock());
}

}  // namespace
}  // namespace talvo::tinyzdom2
