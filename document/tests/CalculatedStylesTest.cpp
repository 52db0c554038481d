// The calculated-styles export: one entry per styled element, sorted by element name and
// classes, each holding the resolved style block written as its supplying declarations hold it.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <tinyxml2.h>

#include "document/generated/Model.h"
#include "document/style/DefaultStyleDeclarations.h"
#include "document/tests/DomText.h"
#include "document/tests/ModelBuilders.h"
#include "document/tinyzdom2/xml/CalculatedStyles.h"
#include "document/tinyzdom2/xml/Document.h"
#include "foundation/fs/MemoryStream.h"

namespace talvo::tinyzdom2 {
namespace {

using Key = std::tuple<std::string, std::string, std::string>;  // element, classes, id

struct Export {
    // One (element, classes, id) key per entry, in export order.
    std::vector<Key> keys;
    std::vector<std::string> blocks;  // the DOM text of each entry's style block
};

// Parses export text whose root must be calculatedStyles and whose children must each be
// calculatedStyle.
Export ReadExport(const std::string& text) {
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* list = document.RootElement();
    EXPECT_STREQ(list->Name(), "calculatedStyles");
    Export out;
    for (const tinyxml2::XMLElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
        EXPECT_STREQ(e->Name(), "calculatedStyle");
        out.keys.emplace_back(e->Attribute("element"), e->Attribute("classes"), e->Attribute("id"));
        std::string block;
        // The DOM text of the entry is kept so tests can compare whole style blocks.
        testing::AppendDomText(e, 0, block);
        out.blocks.push_back(block);
    }
    return out;
}

// Writes the universal built-in block, the first in the list, under a throwaway holder so its text
// can be compared with an exported entry.
std::string UniversalBlockText() {
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* holder = document.NewElement("holder");
    document.InsertEndChild(holder);
    xml::WriteStyleBlock(*DefaultStyleDeclarations()[0].style, holder);
    std::string text;
    testing::AppendDomText(holder, 0, text);
    return text;
}

std::string Exported(const talvo& root) {
    std::string text;
    // The export call must report success.
    EXPECT_TRUE(xml::WriteCalculatedStylesToString(root, text));
    return text;
}

TEST(CalculatedStylesTest, DocumentWithoutObjectsHasTheBackgroundAndOverviewOnly) {
    const Export out = ReadExport(Exported(talvo()));
    // The background and the overview are styled elements even in a document with no objects.
    EXPECT_EQ(out.keys, (std::vector<Key>{{"background", "", ""}, {"overview", "", ""}}));
}

TEST(CalculatedStylesTest, EntriesAreSortedByElementAndClassesWithTheResolvedBlock) {
    talvo root;
    styleDeclaration text;
    // A document declaration for zText that sets only the colour.
    text.SetStyleSelector(SimpleSelector::FromText("zText"));
    text.MutableStyleBlock().SetColor(Color{1, 2, 3});
    root.MutableDocumentStyle().MutableStyleDeclarations().push_back(std::move(text));
    root.MutableOverview().SetStyleClasses({"wide"});
    testing::Add<BackgroundImage>(root.MutableBackground().MutableLayers()).SetStyleClasses({"far"});
    auto& objects = root.MutableZObjects();
    // Objects are added out of id order, so the check below shows that ids do not decide the
    // order.
    testing::Add<ZText>(objects).SetId("b");
    ZText& classed = testing::Add<ZText>(objects);
    classed.SetId("c");
    classed.SetStyleClasses({"red", "big"});
    testing::Add<ZLine>(objects).SetId("d");
    testing::Add<ZText>(objects).SetId("a");

    const Export out = ReadExport(Exported(root));
    // Seven entries: the background, its layer, the overview and the four objects.
    ASSERT_EQ(out.keys.size(), 7u);
    EXPECT_EQ(std::vector<Key>(out.keys.begin(), out.keys.begin() + 3),
              (std::vector<Key>{{"background", "", ""}, {"backgroundImage", "far", ""}, {"overview", "wide", ""}}));
    // zLine sorts before zText by element name.
    EXPECT_EQ(out.keys[3], (Key{"zLine", "", "d"}));
    // Entries of one element and class set stay together, in either order.
    const std::vector<Key> texts(out.keys.begin() + 4, out.keys.begin() + 6);
    EXPECT_TRUE((texts == std::vector<Key>{{"zText", "", "a"}, {"zText", "", "b"}}) ||
                (texts == std::vector<Key>{{"zText", "", "b"}, {"zText", "", "a"}}));
    // Classes are written sorted and space-joined: {"red", "big"} becomes "big red".
    EXPECT_EQ(out.keys[6], (Key{"zText", "big red", "c"}));

    // A zText takes every property from the built-in universal declaration but the colour,
    // which the document's zText declaration supplies as it holds it.
    std::string expected = UniversalBlockText();
    // The colour the universal block sets, #333333 as listed in DefaultStyleDeclarationsTest.
    const std::string universalColor = "<color value=\"#333333\">";  // only "color" holds it
    const std::size_t at = expected.find(universalColor);
    ASSERT_NE(at, std::string::npos) << expected;
    // The text must appear only once, so the replacement changes the colour and nothing else.
    ASSERT_EQ(expected.find(universalColor, at + 1), std::string::npos) << expected;
    expected.replace(at, universalColor.size(), "<color value=\"#010203\">");
    // Entries 4 to 6 are the three zText entries; each takes the colour from the document and
    // everything else from the universal block.
    for (std::size_t i = 4; i < 7; ++i) {
        EXPECT_EQ(out.blocks[i], expected) << i;
    }
    // The zText declaration reaches neither the zLine nor the background.
    EXPECT_EQ(out.blocks[3].find("#010203"), std::string::npos);
    EXPECT_EQ(out.blocks[0].find("#010203"), std::string::npos);
}

TEST(CalculatedStylesTest, CollectsEveryStyledElementOnItsWay) {
    talvo root;
    testing::Add<ZCircle>(root.MutableZObjects()).SetId("one");
    // An object type the schema does not know is still collected and styled under its tag.
    root.MutableZObjects().push_back(ZObject::Create("zFuture"));
    testing::Add<BackgroundSwfGraphics>(root.MutableBackground().MutableLayers());
    const StyleSheet sheet = StyleSheet::Build(root.GetDocumentStyle());
    const std::vector<ElementStyle> styles = xml::CollectStyleList(root, sheet);
    // The background with its layer, the overview, then the two objects: the root's field order.
    ASSERT_EQ(styles.size(), 5u);
    const std::vector<std::string> texts = sheet.TextsByNumber();
    std::vector<std::string> names;
    for (const ElementStyle& style : styles) {
        // The element name comes from the parent class entry's type number, mapped back through
        // TextsByNumber.
        names.push_back(texts[static_cast<std::size_t>(style.GetEntry()->parent->typeNumber)]);
        // Every element resolves thickness, because the universal declaration sets it.
        EXPECT_NE(style.GetDeferredStyleBlock().Get(StyleProperty::Thickness), nullptr);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"background", "backgroundSwfGraphics", "overview", "zCircle", "zFuture"}));
}

TEST(CalculatedStylesTest, StreamGetsTheSameText) {
    talvo root;
    testing::Add<ZText>(root.MutableZObjects()).SetId("a");
    MemoryStream stream(256, 4096);
    ASSERT_TRUE(xml::WriteCalculatedStylesToStream(root, stream));
    // The bytes written to the stream match the string export exactly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<std::size_t>(stream.GetSize())),
              Exported(root));
}

}  // namespace
}  // namespace talvo::tinyzdom2
