// The built-in style declarations against a separate transcription of their selectors and values.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/style/DefaultStyleDeclarations.h"

namespace talvo::tinyzdom2 {
namespace {

// Shortest text that reads back as the same double: "0.3" only for the double nearest 0.3.
std::string ValueText(double value) {
    char buffer[32];
    // to_chars with no precision gives the shortest text that reads back to the same value; 32
    // bytes holds any double.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
std::string ValueText(bool value) { return value ? "true" : "false"; }
std::string ValueText(const std::string& value) { return '"' + value + '"'; }
std::string ValueText(const Color& value) {
    // Eight bytes hold "#", six hex digits and the terminator.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", value.red, value.green, value.blue);
    return buffer;
}
std::string ValueText(const FillType& value) {
    // Fails when the stored fill type differs from one rebuilt from its number alone, for example
    // one that holds an unknown text.
    EXPECT_TRUE(value == FillType(value.GetValue())) << "a fill type set by number keeps no text";
    return value.GetText();
}
std::string ValueText(const UniquePtr<ColorFilter>& value) {
    // A filter is named by the tag at its kind index, and an absent one is written as "null".
    return value ? ColorFilter::Tags()[static_cast<std::size_t>(value->GetKind())].tag : "null";
}

// "name=value" for each property the block sets, in property order.
std::vector<std::string> SetProperties(const StyleBlock& block) {
    std::vector<std::string> rows;
    // The visitor is called for each field in property order, with its info and its present flag
    // and value.
    StyleBlock::VisitFields(
        [&rows](const FieldInfo& info, auto, auto field) {
            // The present flag must agree with having a value, as it does when a field is set
            // through its setter.
            EXPECT_EQ(field.present, field.value.has_value()) << info.name << ": set through its setter";
            if (field.value) {
                // Only fields that hold a value appear, so each row lists just what the block
                // sets.
                rows.push_back(std::string(info.name) + "=" + ValueText(*field.value));
            }
        },
        block);
    return rows;
}

struct Expected {
    int kind;
    const char* selector;
    std::vector<std::string> properties;
};

const std::vector<std::string> kFrameGradient = {"gradEndAlpha=0.7", "gradStartAlpha=0.5"};
const std::vector<std::string> kTextBackground = {"backgroundColor=#CCCCCC", "displayBackground=true"};

TEST(DefaultStyleDeclarationsTest, SelectorsAndValues) {
    // The kind numbers follow SimpleSelector::kind: 0 universal, 3 type, 4 type and class.
    const std::vector<Expected> expected = {
        {0, "*",
         {"alpha=0.3",
          "attachPadding=0",
          "backgroundAlpha=0.5",
          "backgroundColor=#000000",
          "backgroundCornerRadius=0",
          "backgroundPadding=5",
          "borderAlpha=0.4",
          "borderColor=#4360FF",
          "borderThickness=-1",
          "color=#333333",
          "colorFilter=noColorFilter",
          "cornerRadius=0",
          "deprecatedBackgroundPaddingHorizontal=5",
          "deprecatedBackgroundPaddingVertical=5",
          "displayBackground=false",
          "fillType=solid",
          "fontClass=\"body\"",
          "gradEndAlpha=1",
          "gradEndColor=#000000",
          "gradStartAlpha=1",
          "gradStartColor=#FFFFFF",
          "padding=0",
          "radius=30",
          "thickness=15"}},
        {3, "background", {"fillType=linear", "gradEndColor=#FFFFFF"}},
        {3, "zArrow",
         {"alpha=1", "attachPadding=0", "borderAlpha=0.6", "color=#000000", "fillType=linear", "gradEndAlpha=0.7",
          "thickness=8"}},
        {3, "zBracketFrame", kFrameGradient},
        {3, "zCircleFrame", kFrameGradient},
        {3, "zInvisibleFrame", {"borderAlpha=0.6", "borderColor=#40ABE6", "gradEndAlpha=0.7", "gradStartAlpha=0.4"}},
        {3, "zLine", {"alpha=1", "attachPadding=0", "color=#000000", "thickness=8"}},
        {3, "zMarker", {"alpha=0.7", "color=#000000"}},
        {3, "zPencil", {"alpha=1", "color=#000000", "thickness=3"}},
        {3, "zRectangleFrame", {"borderAlpha=0.2", "gradEndAlpha=0.7", "gradStartAlpha=0.4"}},
        {4, "zText.body-background", kTextBackground},
        {4, "zText.subtitle-background", kTextBackground},
        {4, "zText.title-background", kTextBackground},
    };
    const DefaultStyleDeclarationList& list = DefaultStyleDeclarations();
    // Count and order must match exactly, since StyleSheet::BuildDefault adds the list in order
    // and later entries win ties.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].selector.kind, expected[i].kind) << i;
        EXPECT_EQ(list[i].selector.ToText(), expected[i].selector) << i;
        ASSERT_NE(list[i].style, nullptr) << i;
        EXPECT_EQ(SetProperties(*list[i].style), expected[i].properties) << expected[i].selector;
    }
    // The universal selector has empty id, type and class texts.
    EXPECT_EQ(list[0].selector.id + list[0].selector.type + list[0].selector.className, "");
}

TEST(DefaultStyleDeclarationsTest, BuiltOnceAndShared) {
    const DefaultStyleDeclarationList& first = DefaultStyleDeclarations();
    const StyleBlock* universal = first[0].style.get();
    // Repeated calls return the same list object and the same blocks.
    EXPECT_EQ(&DefaultStyleDeclarations(), &first);
    EXPECT_EQ(DefaultStyleDeclarations()[0].style.get(), universal);

    // Another build appends fresh, equal entries and leaves the shared list alone.
    DefaultStyleDeclarationList other;
    // Building into another list gives new blocks of equal content.
    BuildDefaultStyleDeclarations(other);
    ASSERT_EQ(other.size(), first.size());
    EXPECT_NE(other[0].style.get(), universal);
    // Entry 5, the zInvisibleFrame block, has the same set properties in both lists.
    EXPECT_EQ(SetProperties(*other[5].style), SetProperties(*first[5].style));
    // The shared list still holds its first block after the other build.
    EXPECT_EQ(first[0].style.get(), universal);
}

}  // namespace
}  // namespace talvo::tinyzdom2
