#pragma once
// The 24 style properties of a StyleBlock, numbered in the order of its field table. Property k
// owns slot k of a DeferredStyleBlock and picker k; the list below is the one place that names
// them all, and a test holds it to StyleBlock::Fields().

#include <cstddef>

// X(Name) for each property, where StyleBlock::Get##Name reads it.
#define TALVO_STYLE_PROPERTIES(X)           \
    X(Alpha)                                \
    X(AttachPadding)                        \
    X(BackgroundAlpha)                      \
    X(BackgroundColor)                      \
    X(BackgroundCornerRadius)               \
    X(BackgroundPadding)                    \
    X(BorderAlpha)                          \
    X(BorderColor)                          \
    X(BorderThickness)                      \
    X(Color)                                \
    X(ColorFilter)                          \
    X(CornerRadius)                         \
    X(DeprecatedBackgroundPaddingHorizontal) \
    X(DeprecatedBackgroundPaddingVertical)  \
    X(DisplayBackground)                    \
    X(FillType)                             \
    X(FontClass)                            \
    X(GradEndAlpha)                         \
    X(GradEndColor)                         \
    X(GradStartAlpha)                       \
    X(GradStartColor)                       \
    X(Padding)                              \
    X(Radius)                               \
    X(Thickness)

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
