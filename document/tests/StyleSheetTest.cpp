// The cascade: which declaration supplies a property for an element, by id, element name and
// classes; shared cache entries; resolution starting over when declarations are added.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/style/StyleLookup.h"
#include "document/style/StyleSheet.h"

namespace talvo::tinyzdom2 {
namespace {

// A sheet of declarations that each set alpha (or, with nullopt, hold it present without a
// value), with the blocks kept alive beside it.
class AlphaSheet {
public:
    // One declaration to add: the selector text is parsed with SimpleSelector::FromText, and the
    // alpha is handed to SetAlpha as it stands, nullopt included.
    struct Rule {
        const char* selector;
        std::optional<double> alpha;
    };

    // Delegates to Add, so rules given here and rules added later take the same path and count as
    // declarations in the order given.
    explicit AlphaSheet(const std::vector<Rule>& rules) { Add(rules); }

    // Each rule becomes one declaration, added in vector order; the cascade cases depend on that
    // order when two equal selectors compete.
    void Add(const std::vector<Rule>& rules) {
        for (const Rule& rule : rules) {
            // A new block is made before the sheet learns of it. Appending to a deque keeps the
            // blocks already stored at their addresses, so pointers the sheet holds stay valid.
            blocks_.emplace_back();
            blocks_.back().SetAlpha(rule.alpha);
            // The sheet receives only a pointer to the block; ownership stays in blocks_.
            sheet_.AddDeclaration(SimpleSelector::FromText(rule.selector), &blocks_.back());
        }
    }

    // Asks the sheet for the entry of the key (id, element name, classes), wraps it in an
    // ElementStyle over the same sheet, and returns the alpha the cascade supplies, or nullopt
    // when no declaration supplies one.
    std::optional<double> Alpha(const std::string& id, const std::string& element,
                                const std::vector<std::string>& classes) const {
        return ElementStyle(&sheet_, sheet_.Lookup(id, element, classes)).GetAlpha();
    }

    StyleSheet& Sheet() { return sheet_; }

private:
    // A deque rather than a vector, because growing a vector would move the blocks and leave the
    // sheet's pointers dangling.
    std::deque<StyleBlock> blocks_;
    // Declared after blocks_, so it is destroyed first and never outlives the blocks it points to.
    StyleSheet sheet_;
};

// A colour as one number, to compare.
std::optional<int> Rgb(const std::optional<Color>& color) {
    // No colour gives no number, so an absent colour compares unequal to any packed value.
    if (!color) return std::nullopt;
    // Red fills bits 16 to 23, green 8 to 15, blue 0 to 7, so Color{1, 2, 3} gives 65536 + 512 +
    // 3, which is 0x010203. Shifts bind tighter than |, so no parentheses are needed.
    return color->red << 16 | color->green << 8 | color->blue;
}

// One row of the cascade table: rules in declaration order, the key of the element asked about,
// and the alpha that should win, where nullopt means no declaration supplies one.
struct CascadeCase {
    // Becomes the suffix of the generated test's name, so each must be unique and usable in a test
    // name.
    const char* name;
    std::vector<AlphaSheet::Rule> rules;
    std::string id;
    std::string element;
    std::vector<std::string> classes;
    std::optional<double> expected;
};

// Read together, the rows show an order of precedence: id, then element name with class, then
// class, then element name, then universal. Among matches of equal rank, the later declaration
// wins, whatever order the element lists its classes in. In HighestOrderAmongClassesWins the
// second ".big" at 0.3 beats ".red" at 0.2. A "#" selector matches only an empty id. A declaration
// present without a value hands over to the next match down.
const CascadeCase kCascadeCases[] = {
    {"UniversalAlone", {{"*", 0.5}, {"zText", 1.0}}, "", "zLine", {}, 0.5},
    {"ElementNameBeatsUniversal", {{"zText", 1.0}, {"*", 0.5}}, "", "zText", {}, 1.0},
    {"LaterClassDeclarationWins", {{".big", 0.1}, {".big", 0.3}}, "", "zText", {"big"}, 0.3},
    {"HighestOrderAmongClassesWins", {{".big", 0.1}, {".red", 0.2}, {".big", 0.3}}, "", "zText", {"big", "red"}, 0.3},
    {"HighestOrderWhateverTheClassOrder", {{".red", 0.2}, {".big", 0.1}}, "", "zText", {"red", "big"}, 0.1},
    {"ClassBeatsElementName", {{".big", 0.2}, {"zText", 0.6}}, "", "zText", {"big"}, 0.2},
    {"ElementAndClassBeatsLaterClass", {{"zText.big", 0.4}, {".big", 0.5}}, "", "zText", {"big"}, 0.4},
    {"ElementAndClassOfAnotherElement", {{"zLine.big", 0.4}, {".big", 0.5}}, "", "zText", {"big"}, 0.5},
    {"IdBeatsEverything", {{"#intro", 0.9}, {"zText.big", 0.4}, {".big", 0.5}, {"zText", 0.6}}, "intro", "zText",
     {"big"}, 0.9},
    {"IdOfAnotherElement", {{"#intro", 0.9}, {"zText.big", 0.4}}, "outro", "zText", {"big"}, 0.4},
    {"EmptyIdSelectorMatchesEmptyId", {{"#", 0.7}, {"*", 0.1}}, "", "backgroundImage", {}, 0.7},
    {"EmptyIdSelectorSkipsNamedId", {{"#", 0.7}, {"*", 0.1}}, "x", "zText", {}, 0.1},
    {"PresentWithoutValueIsPassedOver", {{"*", 0.2}, {"zText", std::nullopt}}, "", "zText", {}, 0.2},
    {"NothingSuppliesIt", {{"zLine", 0.3}, {".big", 0.4}}, "", "zText", {}, std::nullopt},
};

class CascadeTest : public ::testing::TestWithParam<CascadeCase> {};

// Every case gets a fresh sheet, so no row sees the cache or declarations of another.
TEST_P(CascadeTest, SuppliesTheWinningDeclaration) {
    const CascadeCase& c = GetParam();
    AlphaSheet sheet(c.rules);
    // The first call resolves the property and fills the entry's cache. The second must agree with
    // it.
    EXPECT_EQ(sheet.Alpha(c.id, c.element, c.classes), c.expected);
    // Asked again, the cached result is the same.
    EXPECT_EQ(sheet.Alpha(c.id, c.element, c.classes), c.expected);
}

// The name generator turns each row's name field into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, CascadeTest, ::testing::ValuesIn(kCascadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries form two levels. The upper one is keyed by element name and classes, with classes in
// either order. The lower one adds the id. Two ids over the same element and classes share one
// parent.
TEST(StyleSheetTest, ElementsOfOneKeyShareEntries) {
    StyleSheet sheet;
    // Lookup returns an entry owned by the sheet. Comparing the pointers shows whether two keys
    // share an entry.
    StyleEntry* ab = sheet.Lookup("x", "zText", {"a", "b"});
    EXPECT_EQ(sheet.Lookup("x", "zText", {"b", "a"}), ab);
    StyleEntry* other = sheet.Lookup("y", "zText", {"b", "a"});
    EXPECT_NE(other, ab);
    EXPECT_EQ(other->parent, ab->parent);
    EXPECT_NE(sheet.Lookup("x", "zLine", {"a", "b"})->parent, ab->parent);
    // The class entry keeps the classes in the order of the element that made it.
    EXPECT_EQ(ab->parent->classNumbers, (std::vector<int32_t>{sheet.InternText("a"), sheet.InternText("b")}));
    // The lower entry holds only the id number. Its typeNumber of -1 marks that the element name
    // lives on the parent.
    EXPECT_EQ(ab->idNumber, sheet.InternText("x"));
    EXPECT_EQ(ab->typeNumber, -1);
    EXPECT_EQ(ab->parent->typeNumber, sheet.InternText("zText"));
}

// Numbers go out in order of first use and start at 1. A text seen again keeps its number.
TEST(StyleSheetTest, TextsAreNumberedFromOneOnFirstUse) {
    StyleSheet sheet;
    EXPECT_EQ(sheet.InternText("zText"), 1);
    EXPECT_EQ(sheet.InternText("big"), 2);
    EXPECT_EQ(sheet.InternText("zText"), 1);
    // Slot 0 of TextsByNumber is the empty string, so an empty id or class maps to text "" by
    // number.
    EXPECT_EQ(sheet.TextsByNumber(), (std::vector<std::string>{"", "zText", "big"}));
}

// Adding a declaration after a lookup must throw away earlier resolutions. Otherwise the second
// query would return the cached 0.5.
TEST(StyleSheetTest, DeclarationsAddedAfterResolvingStartResolutionOver) {
    AlphaSheet sheet({{"*", 0.5}});
    EXPECT_EQ(sheet.Alpha("", "zText", {"big"}), 0.5);
    sheet.Add({{".big", 0.8}});
    EXPECT_EQ(sheet.Alpha("", "zText", {"big"}), 0.8);
    // The key with no classes never matches ".big", so it still falls through to the universal
    // 0.5.
    EXPECT_EQ(sheet.Alpha("", "zText", {}), 0.5);
}

// A property found nowhere is not remembered as absent. A later declaration for the element name
// is found on the next query.
TEST(StyleSheetTest, UnsuppliedPropertyIsSearchedAgain) {
    AlphaSheet sheet({{"zLine", 0.3}});
    EXPECT_EQ(sheet.Alpha("", "zText", {}), std::nullopt);
    sheet.Add({{"zText", 0.6}});
    EXPECT_EQ(sheet.Alpha("", "zText", {}), 0.6);
}

// The document's declarations rank after the built-in ones. A document selector therefore beats a
// built-in one of equal rank, but not a built-in one of higher rank.
TEST(StyleSheetTest, BuildPutsTheDocumentsDeclarationsAfterTheBuiltInOnes) {
    documentStyle style;
    styleDeclaration universal;
    universal.SetStyleSelector(SimpleSelector::FromText("*"));
    universal.MutableStyleBlock().SetColor(Color{1, 2, 3});
    styleDeclaration text;
    text.SetStyleSelector(SimpleSelector::FromText("zText"));
    text.MutableStyleBlock().SetAlpha(1.0);
    style.MutableStyleDeclarations().push_back(std::move(universal));
    style.MutableStyleDeclarations().push_back(std::move(text));

    // Build takes the document's style declarations. BuildDefault gives the built-in sheet alone,
    // to compare against.
    const StyleSheet sheet = StyleSheet::Build(style);
    const StyleSheet defaults = StyleSheet::BuildDefault();
    ZText zText;
    ZLine zLine;
    EXPECT_EQ(GetStyle(zText, sheet).GetAlpha(), 1.0);
    EXPECT_EQ(GetStyle(zLine, sheet).GetAlpha(), GetStyle(zLine, defaults).GetAlpha());
    // The document's universal declaration overrides the built-in one, not the element names'.
    EXPECT_EQ(Rgb(GetStyle(zText, sheet).GetColor()), 0x010203);
    EXPECT_EQ(Rgb(GetStyle(zLine, sheet).GetColor()), Rgb(GetStyle(zLine, defaults).GetColor()));
    // Shows that the built-in zLine colour outranks the document's universal colour.
    EXPECT_NE(Rgb(GetStyle(zLine, sheet).GetColor()), 0x010203);
}

// For a record whose only class matches nothing, the built-in sheet still supplies every property
// slot.
TEST(StyleSheetTest, BuiltInDeclarationsSupplyEveryPropertyOfAnyElement) {
    const StyleSheet sheet = StyleSheet::BuildDefault();
    background record;
    record.SetStyleClasses({"unknown-class"});
    const ElementStyle style = GetStyle(record, sheet);
    // Resolves every property up front, so the deferred block can be read slot by slot.
    style.ResolveAll();
    for (std::size_t slot = 0; slot < kStylePropertyCount; ++slot) {
        // The slot index streamed into the failure message names which property came out null.
        EXPECT_NE(style.GetDeferredStyleBlock().Get(static_cast<StyleProperty>(slot)), nullptr) << slot;
    }
}

TEST(StyleLookupTest, ElementsAreLookedUpUnderTheirNamesIdsAndClasses) {
    StyleSheet sheet;
    // Rebuilds the lookup key as text, "id|element|class|class", from the interned numbers stored
    // on the entry and its parent.
    auto key = [&sheet](const ElementStyle& style) {
        const std::vector<std::string> texts = sheet.TextsByNumber();
        const StyleEntry& entry = *style.GetEntry();
        // An element with no id carries number 0, which maps to the empty text, so its key begins
        // with "|".
        std::string text = texts[static_cast<std::size_t>(entry.idNumber)] + "|" +
                           texts[static_cast<std::size_t>(entry.parent->typeNumber)];
        for (int32_t number : entry.parent->classNumbers) text += "|" + texts[static_cast<std::size_t>(number)];
        return text;
    };
    ZCircle circle;
    circle.SetId("c1");
    circle.SetStyleClasses({"red", "big"});
    EXPECT_EQ(key(GetStyle(circle, sheet)), "c1|zCircle|red|big");
    BackgroundImage image;
    image.SetStyleClasses({"far"});
    EXPECT_EQ(key(GetStyle(image, sheet)), "|backgroundImage|far");
    // An object created from an unknown name is still looked up under that name.
    EXPECT_EQ(key(GetStyle(*ZObject::Create("zFuture"), sheet)), "|zFuture");
    EXPECT_EQ(key(GetStyle(background(), sheet)), "|background");
    EXPECT_EQ(key(GetStyle(overview(), sheet)), "|overview");
}

}  // namespace
}  // namespace talvo::tinyzdom2
