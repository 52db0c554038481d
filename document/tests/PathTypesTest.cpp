// The path types: which variant each tag makes in which sum, and the editor path's promise to
// hold a generation strategy at all times.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/generated/Model.h"
#include "document/tinyzdom2/SumInitializer.h"
#include "document/tinyzdom2/xml/Document.h"
#include "foundation/log/LogCapture.h"

namespace talvo::tinyzdom2 {
namespace {

// "tag kind K vV" for a new variant ("?tag" for an unknown one), with " present" when a field
// of the new variant already counts as present.
struct Describer {
    // The const sum visitor calls this with the concrete variant, so V is the variant's own type.
    // Its static Tag and ConstructorVersion can then be used, while kind and presence are read
    // from the object.
    template <class V>
    std::string operator()(const V& variant) {
        bool anyPresent = false;
        // ORs the present flag of every field the variant declares. One set flag is enough for "
        // present", and a variant with no fields stays false.
        V::VisitFields([&anyPresent](const FieldInfo&, auto, auto field) { anyPresent = anyPresent || field.present; },
                       variant);
        std::string tag;
        // Unknown variants have no static tag; they carry the text they were created with, so
        // GetTag returns it. The '?' keeps them apart from a known variant of the same name.
        if constexpr (std::is_base_of_v<BasicUnknownConstructor, V>) {
            tag = std::string("?") + variant.GetTag();
        } else {
            tag = V::Tag();
        }
        // For PathAction::Create("fadeOutObjects") this yields "fadeOutObjects kind 5 v1". The "
        // present" suffix appears only when some field flag is set.
        return tag + " kind " + std::to_string(variant.GetKind()) + " v" + std::to_string(V::ConstructorVersion()) +
               (anyPresent ? " present" : "");
    }
};

// Describes whichever variant the pointer holds. AcceptConst dispatches to the Describer overload
// for that variant, and GetResult hands back its string. The pointer is dereferenced, so it must
// not be empty.
template <class S>
std::string Describe(const UniquePtr<S>& value) {
    Describer describer;
    typename S::template ConstSumVisitor<Describer> visitor(describer);
    value->AcceptConst(visitor);
    return visitor.GetResult();
}

// A tag makes its variant only in the sum that declares it, and tags match case-sensitively:
// "FlyToObject" and "flyToObjectEp" are unknown in PathStep. Every unknown listed reports version
// 2. The empty tag on ComingFrom also gives an unknown, described as "? kind 1 v2".
TEST(PathTypesTest, TagsMakeTheirVariantsOnlyInTheirOwnSum) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Describe(PathStep::Create("flyToOverview")), "flyToOverview kind 1 v0"},
        {Describe(PathStep::Create("flyToObjectEp")), "?flyToObjectEp kind 2 v2"},
        {Describe(PathStep::Create("FlyToObject")), "?FlyToObject kind 2 v2"},
        {Describe(EditorPathStep::Create("flyToObjectEp")), "flyToObjectEp kind 0 v0"},
        {Describe(EditorPathStep::Create("flyToObject")), "?flyToObject kind 2 v2"},
        {Describe(PathAction::Create("fadeOutObjects")), "fadeOutObjects kind 5 v1"},
        {Describe(PathAction::Create("FadeInObject")), "?FadeInObject kind 6 v2"},
        {Describe(PathAction::Create("fadeInObjectEp")), "?fadeInObjectEp kind 6 v2"},
        {Describe(EditorPathAction::Create("zoomToOverviewEp")), "zoomToOverviewEp kind 3 v1"},
        {Describe(EditorPathAction::Create("zoomToObject")), "?zoomToObject kind 6 v2"},
        {Describe(EditorPath::Create("editorPathV2")), "editorPathV2 kind 1 v1"},
        {Describe(EditorPath::Create("EditorPathV2")), "?EditorPathV2 kind 2 v2"},
        {Describe(PathGenerationStrategy::Create("visitParent")), "visitParent kind 4 v0"},
        {Describe(PathGenerationStrategy::Create("visitAll")), "?visitAll kind 6 v2"},
        {Describe(Narrative::Create("plainTextNarrative")), "plainTextNarrative kind 0 v0"},
        {Describe(Narrative::Create("PlainTextNarrative")), "?PlainTextNarrative kind 1 v2"},
        {Describe(ComingFrom::Create("plainTextNarrative")), "?plainTextNarrative kind 1 v2"},
        {Describe(ComingFrom::Create("")), "? kind 1 v2"},
    };
    // All descriptions were computed while the vector was built, so each check here only compares
    // finished strings.
    for (const auto& [described, expected] : cases) {
        EXPECT_EQ(described, expected);
    }
}

// The strategy of either editor path version; null if the promise is broken.
const PathGenerationStrategy* StrategyOf(const EditorPath& path) {
    // Kind 0 is treated as EditorPathV1 and every other kind as EditorPathV2, so callers pass only
    // those two versions. get() returns a non-owning pointer into the path.
    return path.GetKind() == 0 ? static_cast<const EditorPathV1&>(path).GetPathGenerationStrategy().get()
                               : static_cast<const EditorPathV2&>(path).GetPathGenerationStrategy().get();
}

TEST(EditorPathStrategyTest, EveryNewEditorPathHoldsLegacy) {
    // Covers creation by tag, by index, and the default a root builds. MutableEditorPath on a
    // temporary root creates that default, and moving it out keeps it alive after the root is
    // destroyed.
    const UniquePtr<EditorPath> made[] = {EditorPath::Create("editorPathV1"), EditorPath::Create("editorPathV2"),
                                          CreateEditorPathByIndex(0), CreateEditorPathByIndex(1),
                                          std::move(talvo().MutableEditorPath())};
    for (const UniquePtr<EditorPath>& path : made) {
        ASSERT_TRUE(path);
        ASSERT_NE(StrategyOf(*path), nullptr);
        EXPECT_EQ(StrategyOf(*path)->GetKind(), 0);  // Legacy
        // Describe appends " present" when any field flag is set. Finding none means the Legacy
        // strategy is held without being marked as present.
        EXPECT_EQ(Describe(path).find(" present"), std::string::npos);  // construction sets no flag
    }
}

TEST(EditorPathStrategyTest, SetterRefusesAnEmptyStrategy) {
    EditorPathV2 path;
    // The capture must exist before the call so that the setter's error message is recorded.
    log::LogCapture capture;
    // A null strategy is refused, and exactly one error is logged. The path keeps its Legacy
    // strategy, and the presence flag stays false.
    EXPECT_FALSE(path.SetPathGenerationStrategy(nullptr));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"EditorPathV2::SetPathGenerationStrategy: refusing an empty value"});
    ASSERT_NE(StrategyOf(path), nullptr);
    EXPECT_EQ(StrategyOf(path)->GetKind(), 0);
    EXPECT_FALSE(path.IsPathGenerationStrategyPresent());

    // A real strategy is accepted: visitNone replaces Legacy with kind 3 and sets the presence
    // flag.
    EXPECT_TRUE(path.SetPathGenerationStrategy(PathGenerationStrategy::Create("visitNone")));
    EXPECT_EQ(StrategyOf(path)->GetKind(), 3);
    EXPECT_TRUE(path.IsPathGenerationStrategyPresent());

    EditorPathV1 first;
    // An empty UniquePtr is refused by the first version as well, and the slot stays filled.
    EXPECT_FALSE(first.SetPathGenerationStrategy(UniquePtr<PathGenerationStrategy>()));
    ASSERT_NE(StrategyOf(first), nullptr);

    // A slot emptied by hand gets Legacy back from the default-variant walk.
    first.MutablePathGenerationStrategy().reset();
    // The walk puts the default variant back into an emptied sum slot, here Legacy with kind 0.
    SumInitializer().Walk(first);
    ASSERT_NE(StrategyOf(first), nullptr);
    EXPECT_EQ(StrategyOf(first)->GetKind(), 0);
}

// Each case reads an editorPathV2 holding the given field text. Whatever message results, the
// strategy slot is never null. It keeps Legacy unless a constructor of the right type was read.
// The unknown visitAll is kept as kind 6, and visitOverview becomes kind 2.
TEST(EditorPathStrategyTest, ReadingNeverLeavesTheStrategyEmpty) {
    struct Case {
        const char* fields;
        const char* message;
        int32_t kind;
    };
    // The empty case has no strategy field at all. It reads without a message and keeps the
    // default Legacy.
    const Case cases[] = {
        {"", "", 0},
        {R"(<xField name="pathGenerationStrategy"/>)", "missing child element in <xField>", 0},
        {R"(<xField name="pathGenerationStrategy"><xNothing/></xField>)", "xConstructor is required", 0},
        {R"(<xField name="pathGenerationStrategy"><xConstructor type="pathGenerationStrategy"/></xField>)",
         "missing name in xConstructor", 0},
        {R"(<xField name="pathGenerationStrategy"><xConstructor name="visitNone" type="narrative"/></xField>)",
         "invalid xConstructor type: narrative - expected: pathGenerationStrategy", 0},
        {R"(<xField name="pathGenerationStrategy"><xConstructor name="visitAll" type="pathGenerationStrategy"/></xField>)",
         "unknown constructor: visitAll", 6},
        {R"(<xField name="pathGenerationStrategy"><xConstructor name="visitOverview" type="pathGenerationStrategy"/></xField>)",
         "", 2},
    };
    for (const Case& c : cases) {
        // Every case has the same surroundings, so only the strategy field differs between
        // documents.
        const std::string text = std::string(R"(<talvo><xFields><xField name="editorPath">)") +
                                 R"(<xConstructor name="editorPathV2" type="editorPath">)" + c.fields +
                                 "</xConstructor></xField></xFields></talvo>";
        talvo root;
        EXPECT_EQ(xml::ReadDocumentFromString(text, root).Message(), c.message) << c.fields;
        // Asserting kind 1 first ensures StrategyOf casts to the second version, which is the one
        // the document names.
        ASSERT_EQ(root.GetEditorPath()->GetKind(), 1) << c.fields;
        ASSERT_NE(StrategyOf(*root.GetEditorPath()), nullptr) << c.fields;
        EXPECT_EQ(StrategyOf(*root.GetEditorPath())->GetKind(), c.kind) << c.fields;
    }
}

}  // namespace
}  // namespace talvo::tinyzdom2
