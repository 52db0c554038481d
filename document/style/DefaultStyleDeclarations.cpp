/*
 * Builds the built-in style declarations in a fixed order: first the universal block, then
 * per-type blocks for the background and canvas object kinds, then three zText class blocks for
 * text backgrounds. Each block is allocated on the heap and returned for filling, so its address
 * does not change when the vector grows. DefaultStyleDeclarations builds the list once in a
 * function-local static and never changes it afterwards, so pointers into its blocks stay valid
 * until the process exits.
 */
#include "document/style/DefaultStyleDeclarations.h"

#include <cstdint>
#include <string>

namespace talvo::tinyzdom2 {
namespace {

// Splits 0xRRGGBB into channels, each cast keeping the low byte of its shift; e.g. 0x4360FF gives
// 0x43, 0x60 and 0xFF.
Color Rgb(uint32_t rgb) {
    return Color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

// With an empty selector, this first block gives each of the 24 properties a value, so the blocks
// added later set only what differs from it.
void AddUniversal(DefaultStyleDeclarationList& list) {
    StyleBlock& style = AddDefaultDeclaration(list, SimpleSelector());
    style.SetAlpha(0.3);
    style.SetAttachPadding(0.0);
    style.SetBackgroundAlpha(0.5);
    style.SetBackgroundColor(Rgb(0x000000));
    style.SetBackgroundCornerRadius(0.0);
    style.SetBackgroundPadding(5.0);
    style.SetBorderAlpha(0.4);
    style.SetBorderColor(Rgb(0x4360FF));
    style.SetBorderThickness(-1.0);
    style.SetColor(Rgb(0x333333));
    // The only property that takes a heap object; each call makes a new filter, so every built
    // list owns its own.
    style.SetColorFilter(std::make_unique<NoColorFilter>());
    style.SetCornerRadius(0.0);
    style.SetDeprecatedBackgroundPaddingHorizontal(5.0);
    style.SetDeprecatedBackgroundPaddingVertical(5.0);
    style.SetDisplayBackground(false);
    style.SetFillType(FillType(FillType::kSolid));
    style.SetFontClass(std::string("body"));
    style.SetGradEndAlpha(1.0);
    style.SetGradEndColor(Rgb(0x000000));
    style.SetGradStartAlpha(1.0);
    style.SetGradStartColor(Rgb(0xFFFFFF));
    style.SetPadding(0.0);
    style.SetRadius(30.0);
    style.SetThickness(15.0);
}

void AddElementTypes(DefaultStyleDeclarationList& list) {
    // The lambda captures list by reference, so every block is appended to the caller's list in
    // call order.
    auto add = [&list](const char* type) -> StyleBlock& {
        return AddDefaultDeclaration(list, SimpleSelector::MakeType(type));
    };

    StyleBlock& background = add("background");
    background.SetFillType(FillType(FillType::kLinear));
    background.SetGradEndColor(Rgb(0xFFFFFF));

    StyleBlock& arrow = add("zArrow");
    arrow.SetAlpha(1.0);
    arrow.SetAttachPadding(0.0);
    arrow.SetBorderAlpha(0.6);
    arrow.SetColor(Rgb(0x000000));
    arrow.SetFillType(FillType(FillType::kLinear));
    arrow.SetGradEndAlpha(0.7);
    arrow.SetThickness(8.0);

    // The two frame types each get their own block with the same values; no block is shared
    // between them.
    for (const char* frame : {"zBracketFrame", "zCircleFrame"}) {
        StyleBlock& style = add(frame);
        style.SetGradEndAlpha(0.7);
        style.SetGradStartAlpha(0.5);
    }

    StyleBlock& invisibleFrame = add("zInvisibleFrame");
    invisibleFrame.SetBorderAlpha(0.6);
    invisibleFrame.SetBorderColor(Rgb(0x40ABE6));
    invisibleFrame.SetGradEndAlpha(0.7);
    invisibleFrame.SetGradStartAlpha(0.4);

    StyleBlock& line = add("zLine");
    line.SetAlpha(1.0);
    line.SetAttachPadding(0.0);
    line.SetColor(Rgb(0x000000));
    line.SetThickness(8.0);

    StyleBlock& marker = add("zMarker");
    marker.SetAlpha(0.7);
    marker.SetColor(Rgb(0x000000));

    StyleBlock& pencil = add("zPencil");
    pencil.SetAlpha(1.0);
    pencil.SetColor(Rgb(0x000000));
    pencil.SetThickness(3.0);

    StyleBlock& rectangleFrame = add("zRectangleFrame");
    rectangleFrame.SetBorderAlpha(0.2);
    rectangleFrame.SetGradEndAlpha(0.7);
    rectangleFrame.SetGradStartAlpha(0.4);
}

// One zText block per class, each turning the background on with color 0xCCCCCC.
void AddTextBackgrounds(DefaultStyleDeclarationList& list) {
    for (const char* className : {"body-background", "subtitle-background", "title-background"}) {
        StyleBlock& style = AddDefaultDeclaration(list, SimpleSelector::MakeTypeAndClass("zText", className));
        style.SetBackgroundColor(Rgb(0xCCCCCC));
        style.SetDisplayBackground(true);
    }
}

}  // namespace

// The block sits behind a unique_ptr, so the returned reference and any later pointers to it
// survive push_back reallocating the vector.
StyleBlock& AddDefaultDeclaration(DefaultStyleDeclarationList& list, const SimpleSelector& selector) {
    list.push_back(DefaultStyleDeclaration{selector, std::make_unique<StyleBlock>()});
    return *list.back().style;
}

// Appends rather than replaces, so on a non-empty list the 13 declarations follow the entries
// already there.
void BuildDefaultStyleDeclarations(DefaultStyleDeclarationList& list) {
    AddUniversal(list);
    AddElementTypes(list);
    AddTextBackgrounds(list);
}

const DefaultStyleDeclarationList& DefaultStyleDeclarations() {
    // A function-local static, which C++ initializes once and thread-safely on first call; being
    // const, the list cannot be changed later.
    static const DefaultStyleDeclarationList list = [] {
        DefaultStyleDeclarationList built;
        BuildDefaultStyleDeclarations(built);
        return built;
    }();
    return list;
}

}  // namespace talvo::tinyzdom2
