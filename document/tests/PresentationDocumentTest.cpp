// A whole presentation document (styles with topic snippets, the overview, a path, canvas objects,
// topics of every kind) read and written back: the text comes back as the same tree, and the
// values between the two are the ones the document states.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tests/DomText.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

// Reads the presentation fixture from the test data under the source tree, parses it into the
// model, checks the values ExpectStatedValues names, writes the model out, compares that text with
// the fixture through DomText, then reads the written text again and deep-compares both models.
// ReadFixture returns the whole file; if the file cannot be opened the result is empty, which the
// test rejects before parsing. As narrows a sum pointer to one variant after checking its kind, so
// each lookup both tests the variant and reaches its fields.
std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/document/tests/data/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kind is compared with V::kKind before the static cast, so a wrong variant shows up as a
// failed expectation that prints both kinds.
template <class V, class S>
const V& As(const UniquePtr<S>& value) {
    EXPECT_EQ(value->GetKind(), V::kKind);
    return static_cast<const V&>(*value);
}

// The values a reader that mixed fields up would get wrong while still writing the same text.
void ExpectStatedValues(const talvo& root) {
    EXPECT_EQ(root.GetTopicType().GetValue(), TopicType::kWrappedInTopicContainer);

    const overview& view = root.GetOverview();
    // ASSERT here leaves only this helper, not the test, when the scale is absent, because the
    // lines after it dereference the optional.
    ASSERT_TRUE(view.GetMinimumScale().has_value());
    EXPECT_EQ(view.GetMinimumScale()->x, 10.0);
    EXPECT_EQ(view.GetMinimumScale()->y, -20.0);
    EXPECT_EQ(view.GetMinimumScale()->rotation, 0.25);
    EXPECT_EQ(view.GetMinimumScale()->scale, 0.5);
    const Rectangle& bounds = As<FixedOverviewBounds>(view.GetOverviewBounds()).GetBoundsInWorld();
    EXPECT_EQ(bounds.x, -100.0);
    EXPECT_EQ(bounds.h, 100.0);
    EXPECT_EQ(As<OverviewLayoutById>(*view.GetOverviewLayoutInfo()).GetOverviewLayoutById(), "overview-2");
    const auto& linear = As<LinearSmartStructure>(*view.GetSmartStructure());
    // Compared as an optional, so an absent baseline fails the check instead of being
    // dereferenced.
    EXPECT_EQ(linear.GetBaseline(), std::optional<std::string>("planet"));
    EXPECT_EQ(linear.GetWidthUpscaleOnArcPercent(), 0.75);
    EXPECT_EQ(view.GetContentGroups().at(0).GetId(), "loose");

    const auto& snippets = As<StackAndPlanet>(*root.GetDocumentStyle().GetTopicSnippets());
    const topicPlanetChapterSnippet& planetSnippet = snippets.GetPlanetChapter();
    EXPECT_EQ(As<WrapChildrenNoBaseline>(planetSnippet.GetPosition()).GetRotationRad(), 0.5);
    EXPECT_EQ(As<ContentLayoutById>(*planetSnippet.GetContentLayoutInfo()).GetContentLayoutById(), "content-3");
    // Present but without a value: the fixture states the cover layout field empty, which is not
    // the same as leaving it out.
    EXPECT_TRUE(planetSnippet.IsCoverLayoutInfoPresent());
    EXPECT_FALSE(planetSnippet.GetCoverLayoutInfo().has_value());
    EXPECT_EQ(planetSnippet.GetZObjects().at(0)->GetId(), "snippet-shape");
    EXPECT_EQ(As<InternalLayoutById>(*snippets.GetStackChapter().GetInternalLayoutInfo()).GetInternalLayoutId(),
              "inside-1");

    const auto& chain = As<ChainSmartStructure>(*As<ZGroup>(root.GetZObjects().at(0)).GetSmartStructure());
    EXPECT_EQ(chain.GetChainLinks(), (std::vector<std::string>{"loose-1", "page"}));

    const auto& planet = As<PlanetChapter>(As<ZTopicContainer>(root.GetZObjects().at(1)).GetTopic());
    EXPECT_EQ(As<Absolute>(planet.GetPosition()).GetLocalToWorld().rotation, 0.5);
    std::vector<int32_t> behaviours;
    for (const topicChild& child : planet.GetTopicChildren()) {
        behaviours.push_back(child.GetBehaviour()->GetKind());
    }
    EXPECT_EQ(behaviours, (std::vector<int32_t>{0, 1, 3, 4, 2}));  // content, cover, surface, master, visual
    // The first child's content behaviour holds a layout role of its own, so a sum nested inside a
    // sum is checked too.
    EXPECT_EQ((*As<Content>(planet.GetTopicChildren()[0].GetBehaviour()).GetLayoutRole())->GetKind(), 0);
    EXPECT_EQ(As<CoverLayoutById>(*planet.GetCoverLayoutInfo()).GetCoverLayoutId(), "cover-9");

    // Indexes 6 and 7 depend on the order of objects in the fixture, so adding objects before them
    // shifts these lookups.
    const auto& stack = As<StackChapter>(As<ZTopicContainer>(root.GetZObjects().at(6)).GetTopic());
    EXPECT_EQ(stack.GetTopicChildren().at(0).GetChild(), "page");
    const auto& page = As<Page>(As<ZTopicContainer>(root.GetZObjects().at(7)).GetTopic());
    EXPECT_EQ(page.GetChildren(), (std::vector<std::string>{"page-circle"}));
}

TEST(PresentationDocumentTest, ReadsAndWritesBackUnchanged) {
    const std::string text = ReadFixture("presentation.xml");
    ASSERT_FALSE(text.empty());
    talvo root;
    DeserializeResult result = xml::ReadDocumentFromString(text, root);
    ASSERT_FALSE(result.Failed()) << result.Message();
    // Runs before writing, so a misread value is reported even when writing would reproduce the
    // same text.
    ExpectStatedValues(root);

    std::string written;
    ASSERT_TRUE(xml::WriteDocumentToString(root, written));
    // Both texts pass through DomText, so the written output and the fixture are compared in the
    // same form.
    EXPECT_EQ(testing::DomText(written), testing::DomText(text));

    talvo again;
    ASSERT_FALSE(xml::ReadDocumentFromString(written, again).Failed());
    // An empty result from FirstDifference is the sign that the re-read model matches the first
    // one.
    EXPECT_EQ(DeepComparer::FirstDifference(root, again), "");
}

}  // namespace
}  // namespace talvo::tinyzdom2
