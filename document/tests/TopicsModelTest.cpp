// Topic and layout values in memory: what the factories and constructors make, what the default
// walk fills in, and the overview's bounds, which always hold a variant.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tinyzdom2/SumInitializer.h"
#include "foundation/log/LogCapture.h"

namespace talvo::tinyzdom2 {
namespace {

// A new value holds defaults in every getter while every presence flag is clear. Defaults and
// presence are tracked apart.
TEST(TopicsModelTest, NewValuesHoldTheirDefaultsWithEveryFlagClear) {
    UniquePtr<Topic> topic = Topic::Create("planetChapter");
    // Kind 2 is checked before the downcast, so a wrong variant stops the test instead of reading
    // the object through the wrong type.
    ASSERT_EQ(topic->GetKind(), 2);
    const auto& planet = static_cast<const PlanetChapter&>(*topic);
    EXPECT_FALSE(planet.GetPosition());
    EXPECT_FALSE(planet.GetSmartStructure());
    EXPECT_FALSE(planet.GetContentLayoutInfo().has_value());
    EXPECT_FALSE(planet.IsPositionPresent() || planet.IsSmartStructurePresent() || planet.IsTopicChildrenPresent() ||
                 planet.IsContentGroupsPresent() || planet.IsCoverLayoutInfoPresent());

    // An absolute position's localToWorld reads as the identity transform, with scale 1 and the
    // rest 0, though it was never set.
    UniquePtr<Position> position = Position::Create("absolute");
    const Transform2D& identity = static_cast<const Absolute&>(*position).GetLocalToWorld();
    EXPECT_EQ(identity.x, 0.0);
    EXPECT_EQ(identity.y, 0.0);
    EXPECT_EQ(identity.scale, 1.0);
    EXPECT_EQ(identity.rotation, 0.0);
    EXPECT_FALSE(static_cast<const Absolute&>(*position).IsLocalToWorldPresent());

    // Index 1 creates a linear smart structure. Its widthUpscaleOnArcPercent starts at 0.5 and its
    // baseline empty.
    UniquePtr<SmartStructure> structure = CreateSmartStructureByIndex(1);
    const auto& linear = static_cast<const LinearSmartStructure&>(*structure);
    EXPECT_EQ(linear.GetWidthUpscaleOnArcPercent(), 0.5);
    EXPECT_FALSE(linear.GetBaseline().has_value());
    EXPECT_FALSE(linear.IsWidthUpscaleOnArcPercentPresent() || linear.IsBaselinePresent() || linear.IsIdPresent() ||
                 linear.IsChildrenPresent());

    UniquePtr<TopicChildBehaviour> surface = TopicChildBehaviour::Create("surface");
    EXPECT_EQ(surface->GetKind(), 3);
    EXPECT_FALSE(static_cast<const Surface&>(*surface).IsLayoutRolePresent());

    // A fresh overview already holds a bounds variant, AutomaticOverviewBounds of kind 0, so
    // GetOverviewBounds is never null, yet the flag says nothing was set.
    const overview fresh;
    ASSERT_TRUE(fresh.GetOverviewBounds());
    EXPECT_EQ(fresh.GetOverviewBounds()->GetKind(), 0);  // AutomaticOverviewBounds
    EXPECT_FALSE(fresh.IsOverviewBoundsPresent() || fresh.IsMinimumScalePresent() || fresh.IsUsesChaptersPresent());
    EXPECT_FALSE(fresh.GetMinimumScale().has_value() || fresh.GetOverviewLayoutInfo().has_value() ||
                 fresh.GetSmartStructure().has_value());
    EXPECT_FALSE(fresh.GetUsesChapters() || fresh.GetUsesSmartStructure());
}

// An empty value is refused: the setter returns false, logs one error and leaves the automatic
// bounds and the clear flag as they were.
TEST(TopicsModelTest, OverviewBoundsSetterRefusesAnEmptyValue) {
    overview view;
    // The capture collects log messages while it lives, so the error can be checked.
    log::LogCapture capture;
    EXPECT_FALSE(view.SetOverviewBounds(nullptr));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"overview::SetOverviewBounds: refusing an empty value"});
    ASSERT_TRUE(view.GetOverviewBounds());
    EXPECT_EQ(view.GetOverviewBounds()->GetKind(), 0);
    EXPECT_FALSE(view.IsOverviewBoundsPresent());

    auto fixed = std::make_unique<FixedOverviewBounds>();
    // The third and fourth arguments land in w and h of the rectangle.
    fixed->SetBoundsInWorld(1, 2, 3, 4);
    EXPECT_TRUE(view.SetOverviewBounds(std::move(fixed)));
    ASSERT_EQ(view.GetOverviewBounds()->GetKind(), 1);
    const Rectangle& bounds = static_cast<const FixedOverviewBounds&>(*view.GetOverviewBounds()).GetBoundsInWorld();
    EXPECT_EQ(bounds.w, 3.0);
    EXPECT_EQ(bounds.h, 4.0);
    EXPECT_TRUE(view.IsOverviewBoundsPresent());
    // The successful set logs nothing, so the count stays at the one error from the refused set.
    EXPECT_EQ(capture.Messages().size(), 1u);
}

// The default walk puts a kind-0 variant wherever a required variant pointer is empty or an
// engaged optional holds none. Disengaged optionals stay empty, and no presence flag changes.
TEST(TopicsModelTest, DefaultWalkCompletesTopicsChildrenAndSnippets) {
    auto planet = std::make_unique<PlanetChapter>();
    planet->SetContentLayoutInfo(UniquePtr<ContentLayoutInfo>());  // engaged, no variant
    // Both children start with an empty behaviour. Only the first gets an engaged but empty role,
    // and only the second an engaged but empty layout role inside its behaviour.
    planet->MutableTopicChildren().resize(2);
    planet->MutableTopicChildren()[0].SetRole(UniquePtr<TopicChildRole>());
    auto visual = std::make_unique<Visual>();
    visual->SetLayoutRole(UniquePtr<VisualLayoutRole>());
    planet->MutableTopicChildren()[1].SetBehaviour(std::move(visual));

    documentStyle style;
    // The snippets are engaged but hold no variant, so the walk must first choose StackAndPlanet
    // and then fill the chapters inside it.
    style.SetTopicSnippets(UniquePtr<TopicSnippets>());

    SumInitializer initializer;
    initializer.Walk(*planet);
    // One walker serves both values; each walk fills only the tree it is given.
    initializer.Walk(style);

    EXPECT_EQ(planet->GetPosition()->GetKind(), 0);        // Absolute
    EXPECT_EQ(planet->GetSmartStructure()->GetKind(), 0);  // UnifiedSmartStructure
    EXPECT_EQ((*planet->GetContentLayoutInfo())->GetKind(), 0);
    EXPECT_FALSE(planet->GetCoverLayoutInfo().has_value());  // nothing stays nothing
    const topicChild& first = planet->GetTopicChildren()[0];
    EXPECT_EQ(first.GetBehaviour()->GetKind(), 0);  // Content
    EXPECT_EQ((*first.GetRole())->GetKind(), 0);    // TopicShapeRole
    EXPECT_FALSE(first.IsBehaviourPresent());  // the walk changes no flag
    const topicChild& second = planet->GetTopicChildren()[1];
    // The second child's role was never engaged, so the walk leaves it as nullopt.
    EXPECT_FALSE(second.GetRole().has_value());
    EXPECT_EQ((*static_cast<const Visual&>(*second.GetBehaviour()).GetLayoutRole())->GetKind(), 0);  // VisualAnchor

    ASSERT_EQ((*style.GetTopicSnippets())->GetKind(), 0);  // StackAndPlanet
    const auto& snippets = static_cast<const StackAndPlanet&>(**style.GetTopicSnippets());
    EXPECT_EQ(snippets.GetPlanetChapter().GetPosition()->GetKind(), 0);
    EXPECT_EQ(snippets.GetPlanetChapter().GetSmartStructure()->GetKind(), 0);
    EXPECT_EQ(snippets.GetStackChapter().GetPosition()->GetKind(), 0);
    // The chapters inside the chosen snippets were filled by the walk, and their flags stay clear
    // like every other.
    EXPECT_FALSE(snippets.IsPlanetChapterPresent() || snippets.IsStackChapterPresent());
}

}  // namespace
}  // namespace talvo::tinyzdom2
