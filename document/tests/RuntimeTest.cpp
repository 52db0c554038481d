// Open enums, sum factories and visitors, presence flags, lookups and the default-variant walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/SumInitializer.h"

namespace talvo::tinyzdom2 {
namespace {

TEST(OpenEnumTest, KnownAndUnknownTexts) {
    FillType fill;
    // An unknown text is kept as the text. It reads as the value that follows and has the version
    // kVersionUnknown.
    fill.SetFromText("diagonal");
    EXPECT_EQ(fill.GetValue(), 3);
    EXPECT_STREQ(fill.GetText(), "diagonal");
    EXPECT_EQ(fill.GetVersion(), kVersionUnknown);

    fill.SetFromText("radial");  // a known text drops the kept one
    EXPECT_EQ(fill.GetValue(), 1);
    EXPECT_STREQ(fill.GetText(), "radial");
    EXPECT_EQ(fill.GetVersion(), 0);

    AspectRatio ratio;
    ratio.SetFromText("Off");  // case matters
    EXPECT_EQ(ratio.GetValue(), 4);
    ratio.SetValue(1);
    // SetValue looks up the text from the table, so value 1 gives "4:3".
    EXPECT_STREQ(ratio.GetText(), "4:3");

    EditorWorkflowMode mode(EditorWorkflowMode::kUnified);
    // A known value carries the version from its table entry. kUnified has version 1, while
    // "radial" above has version 0.
    EXPECT_EQ(mode.GetVersion(), 1);
    // Numbers outside the table never read outside it.
    ShapeType shape(-7);
    // A number outside the table gives the empty text and kVersionUnknown.
    EXPECT_STREQ(shape.GetText(), "");
    EXPECT_EQ(shape.GetVersion(), kVersionUnknown);
}

// Names each variant it visits, reaching it through the visitor slot of its kind.
struct KindNamer {
    // A non-template overload is chosen before the template, so a circle is named "circle" and not
    // by its Tag.
    std::string operator()(const ZCircle&) { return "circle"; }
    // An unknown variant has no static Tag, so it reports the tag it was created with.
    std::string operator()(const UnknownZObject& v) { return std::string("unknown ") + v.GetTag(); }
    template <class V>
    std::string operator()(const V&) {
        return V::Tag();
    }
};

// AcceptConst sends the visitor to the overload for the object's real variant, and GetResult hands
// back what that overload returned.
std::string NameOf(const ZObject& object) {
    KindNamer namer;
    ZObject::ConstSumVisitor<KindNamer> visitor(namer);
    object.AcceptConst(visitor);
    return visitor.GetResult();
}

TEST(SumTest, FactoriesAndVisitors) {
    // Creating by exact tag gives kind 2. Its fields hold defaults such as radius 30 and scale 1,
    // and the radius flag stays absent.
    UniquePtr<ZObject> circle = ZObject::Create("zCircle");
    EXPECT_EQ(circle->GetKind(), 2);
    EXPECT_EQ(NameOf(*circle), "circle");
    EXPECT_EQ(static_cast<ZCircle&>(*circle).GetRadius(), 30.0);
    EXPECT_EQ(circle->GetLocalToWorld().scale, 1.0);
    EXPECT_FALSE(static_cast<ZCircle&>(*circle).IsRadiusPresent());

    // A tag that is unknown, has the wrong case or is empty gives the unknown variant, kind 25,
    // and the tag is kept.
    for (const char* tag : {"zHologram", "ZCircle", ""}) {
        UniquePtr<ZObject> unknown = ZObject::Create(tag);
        EXPECT_EQ(unknown->GetKind(), 25) << tag;
        EXPECT_EQ(NameOf(*unknown), std::string("unknown ") + tag);
    }
    // Each index below kVariantCount creates the variant of that kind. Each one except the circle
    // is named by its own table tag.
    for (int index = 0; index < ZObject::kVariantCount; ++index) {
        UniquePtr<ZObject> object = CreateZObjectByIndex(index);
        ASSERT_TRUE(object) << index;
        EXPECT_EQ(object->GetKind(), index);
        EXPECT_EQ(NameOf(*object), index == 2 ? "circle" : ZObject::Tags()[index].tag);
    }
    // Index 25, the unknown kind, and indices out of range create nothing.
    EXPECT_EQ(CreateZObjectByIndex(25), nullptr);
    EXPECT_EQ(CreateZObjectByIndex(1000), nullptr);
    EXPECT_EQ(CreateZObjectByIndex(-1), nullptr);
    EXPECT_EQ(PathStep::Create("flyToObjectEp")->GetKind(), 2);  // only EditorPathStep knows it
}

TEST(PresenceTest, FlagsFollowAccessorsOnly) {
    talvo root;
    // On a new root, every field reports absent, even where a sum already holds a default variant.
    talvo::VisitFields([](const FieldInfo& info, auto, auto field) { EXPECT_FALSE(field.present) << info.name; }, root);
    EXPECT_EQ(root.GetAspectRatio().GetValue(), AspectRatio::kOff);  // a default, yet absent

    root.MutableAspectRatio();  // no change of value, still present
    EXPECT_TRUE(root.IsAspectRatioPresent());
    root.SetPathStartPointToken(std::nullopt);  // present and empty
    EXPECT_TRUE(root.IsPathStartPointTokenPresent());
    EXPECT_FALSE(root.GetPathStartPointToken().has_value());
}

TEST(LookupTest, ByteOrderAndExactCase) {
    const auto& byName = talvo::FieldsByName();
    // The lookup matches the whole name in the exact case only. Another case, a prefix, a longer
    // name and the empty name all return null.
    ASSERT_NE(FindFieldInfo(byName, "zObjects"), nullptr);
    EXPECT_EQ(FindFieldInfo(byName, "zObjects")->index, 16);
    EXPECT_EQ(FindFieldInfo(byName, "ZObjects"), nullptr);
    EXPECT_EQ(FindFieldInfo(byName, "zObject"), nullptr);
    EXPECT_EQ(FindFieldInfo(byName, "zObjectsX"), nullptr);
    EXPECT_EQ(FindFieldInfo(byName, ""), nullptr);
    EXPECT_EQ(FindVariantTag(ZObject::TagsByName(), "zZoomArea")->index, 5);
    // Upper-case texts sort before lower-case ones, as strcmp orders them.
    EXPECT_EQ(FindEnumValue(EditorWorkflowMode::ValuesByName(), "Standard")->value, 11);
}

TEST(SumInitializerTest, NewRootHoldsTheDefaultVariants) {
    talvo root;
    // Each required sum on a new root starts as its variant of kind 0.
    ASSERT_TRUE(root.GetBranding());
    EXPECT_EQ(root.GetBranding()->GetKind(), 0);  // NoBrandKit
    ASSERT_TRUE(root.GetEditorPath());
    ASSERT_EQ(root.GetEditorPath()->GetKind(), 0);
    const auto& editorPath = static_cast<const EditorPathV1&>(*root.GetEditorPath());
    ASSERT_TRUE(editorPath.GetPathGenerationStrategy());
    EXPECT_EQ(editorPath.GetPathGenerationStrategy()->GetKind(), 0);  // Legacy
    EXPECT_TRUE(editorPath.GetSteps().empty());
    ASSERT_TRUE(root.GetOverview().GetOverviewBounds());
    EXPECT_EQ(root.GetOverview().GetOverviewBounds()->GetKind(), 0);  // AutomaticOverviewBounds
    // Optional fields stay empty and are not walked into.
    EXPECT_FALSE(root.GetOrvaLogo().has_value());
    EXPECT_FALSE(root.GetDocumentStyle().GetChartStyle().has_value());
    EXPECT_FALSE(root.GetDocumentStyle().GetTopicSnippets().has_value());
    EXPECT_FALSE(root.GetOverview().GetSmartStructure().has_value());

    EXPECT_EQ(editorPathSound().GetPlaybackLengthUserIntent()->GetKind(), 0);  // BackgroundSound
    EXPECT_EQ(EditorPathV2().GetPathGenerationStrategy()->GetKind(), 0);
    EXPECT_FALSE(ZTopicContainer().GetTopic());  // walked only where a walk starts
}

// Builds each case the walk must handle. There is a step with an unknown tag, a null action next
// to a known one, and a narrative that is engaged but empty. There is also one default path sound
// and a null step.
UniquePtr<EditorPathV2> PartlyEmptyEditorPath() {
    auto step = EditorPathStep::Create("flyToTheMoon");
    step->MutableActions().push_back(nullptr);
    step->MutableActions().push_back(EditorPathAction::Create("zoomToObjectEp"));
    step->SetNarrative(UniquePtr<Narrative>());  // engaged, but no variant
    step->MutablePathSounds().resize(1);
    auto path = std::make_unique<EditorPathV2>();
    path->MutableSteps().push_back(std::move(step));
    path->MutableSteps().push_back(nullptr);
    return path;
}

TEST(SumInitializerTest, FillsOnlyEmptySumsAndKeepsUnknownVariants) {
    UniquePtr<EditorPathV2> path = PartlyEmptyEditorPath();
    SumInitializer initializer;
    initializer.Walk(*path);

    const auto& steps = path->GetSteps();
    ASSERT_EQ(steps.size(), 2u);
    // The unknown step is kept, and its kind equals kVariantCount.
    EXPECT_EQ(steps[0]->GetKind(), EditorPathStep::kVariantCount);
    EXPECT_STREQ(static_cast<const UnknownEditorPathStep&>(*steps[0]).GetTag(), "flyToTheMoon");
    // The null action is filled with kind 0.
    EXPECT_EQ(steps[0]->GetActions()[0]->GetKind(), 0);  // FadeInObjectEp
    EXPECT_EQ(steps[0]->GetActions()[1]->GetKind(), 2);  // kept
    // The engaged but empty narrative gets kind 0.
    EXPECT_EQ((*steps[0]->GetNarrative())->GetKind(), 0);
    EXPECT_FALSE(steps[0]->GetComingFrom().has_value());  // nothing stays nothing
    // The default-constructed sound inside the vector is walked, and its sum is filled.
    EXPECT_EQ(steps[0]->GetPathSounds()[0].GetPlaybackLengthUserIntent()->GetKind(), 0);
    // The null step is filled with kind 0.
    EXPECT_EQ(steps[1]->GetKind(), 0);  // FlyToObjectEp

    UniquePtr<EditorPathV2> twice = PartlyEmptyEditorPath();
    // After the first walk no sum is empty, so a second walk with the same initializer changes
    // nothing, and the result equals a single walk.
    initializer.Walk(*twice);
    initializer.Walk(*twice);
    EXPECT_EQ(DeepComparer::FirstDifference(*path, *twice), "");
}

}  // namespace
}  // namespace talvo::tinyzdom2
