// Canvas objects, colour filters and fill types written as XML: model in, elements out, compared
// as parsed trees in both places a document holds objects.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "document/generated/Model.h"
#include "document/tests/ModelBuilders.h"
#include "document/tests/ObjectDocuments.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::Add;
using testing::ChildrenText;
using testing::Context;
using testing::FindField;
using testing::ItemsText;

using Objects = std::vector<UniquePtr<ZObject>>;

// The elements written for the objects, and the problems the writer reported.
struct Written {
    // Serialised children of the object list, in the same form ItemsText produces from an expected
    // text.
    std::string items;
    // Problems returned by the writer, in the order it reported them; an empty vector means the
    // writer reported none.
    std::vector<std::string> problems;
};

// Builds a document with build filling the object list for the context, writes it, and returns the
// children of the list element under the zObjects field. Writing continues after a problem, so
// output and problems can both be checked.
Written WriteObjects(Context context, const std::function<void(Objects&)>& build) {
    talvo root;
    build(testing::ObjectsOf(root, context));
    tinyxml2::XMLDocument document;
    Written written;
    written.problems = xml::WriteDocumentRoot(root, document);
    const tinyxml2::XMLElement* field = FindField(&document, "zObjects");
    // The first child of the field is the list element, so its children are the object elements
    // themselves. If the field is missing, a sentinel string makes the comparison fail with
    // readable text.
    written.items = field ? ChildrenText(field->FirstChildElement()) : "no zObjects";
    return written;
}

// One writer scenario: a label for the log, a place, a builder for the objects, the expected
// elements and the expected problems.
struct Case {
    const char* name;
    Context context;
    std::function<void(Objects&)> build;
    const char* items;
    std::vector<std::string> problems;
};

// Each row fixes one rule of the writer's output: field order, the plain form against the
// xConstructor form, presence markers, and which gaps are reported.
TEST(ObjectWriterTest, ElementsOfEachForm) {
    const Case cases[] = {
        {"plain object, transform as x, y, rotation, scale", Context::Plain,
         [](Objects& list) {
             ZCircle& circle = Add<ZCircle>(list);
             circle.SetStyleClasses({"big"});
             // The third and fourth arguments land as scale and rotation, so (10, 20, 2, 45) is
             // written as rotation="45" scale="2". Fields are written in table order whatever the
             // setter order.
             circle.SetLocalToWorld(10, 20, 2, 45);
             circle.SetId("c1");
             circle.SetRadius(30);
         },
         R"(<zCircle>
              <styleClasses><array><token value="big"/></array></styleClasses>
              <localToWorld><transform2D x="10" y="20" rotation="45" scale="2"/></localToWorld>
              <id><string value="c1"/></id>
              <radius><double value="30"/></radius>
            </zCircle>)",
         {}},
        {"versioned fields go into one holder, in table order", Context::Plain,
         [](Objects& list) {
             ZCircle& circle = Add<ZCircle>(list);
             // Set before id and radius, yet written after them in one xFields holder, with
             // groupId before isChapter.
             circle.SetIsChapter(true);
             circle.SetGroupId("g1");
             circle.SetId("c1");
             circle.SetRadius(30);
         },
         R"(<zCircle>
              <id><string value="c1"/></id>
              <radius><double value="30"/></radius>
              <xFields>
                <xField name="groupId"><xJust><xRef value="g1"/></xJust></xField>
                <xField name="isChapter"><xBool value="true"/></xField>
              </xFields>
            </zCircle>)",
         {}},
        {"a version-1 kind is always an xConstructor", Context::Plain,
         [](Objects& list) {
             ZShape& shape = Add<ZShape>(list);
             shape.SetId("s1");
             shape.SetHeight(100);
             shape.SetWidth(200);
             // A zShape is written as an xConstructor even in the plain context, so every field,
             // including the enum, uses the x form.
             shape.SetShapeType(ShapeType(ShapeType::kOval));
         },
         R"(<xConstructor name="zShape" type="zObject">
              <xField name="id"><xString value="s1"/></xField>
              <xField name="height"><xDouble value="100"/></xField>
              <xField name="width"><xDouble value="200"/></xField>
              <xField name="shapeType"><xEnum type="ShapeType" value="oval"/></xField>
            </xConstructor>)",
         {}},
        {"an unset required field is left out and reported", Context::Plain,
         [](Objects& list) { Add<ZShape>(list).SetId("s"); },
         R"(<xConstructor name="zShape" type="zObject"><xField name="id"><xString value="s"/></xField></xConstructor>)",
         {"missing required field: shapeType"}},
        {"an unknown shape type", Context::Plain,
         [](Objects& list) {
             ZShape& shape = Add<ZShape>(list);
             shape.SetId("s");
             // An enum set from text that is not one of its known values is still written as an
             // xEnum carrying that text, and no problem is reported.
             shape.MutableShapeType().SetFromText("hexagon");
         },
         R"(<xConstructor name="zShape" type="zObject">
              <xField name="id"><xString value="s"/></xField>
              <xField name="shapeType"><xEnum type="ShapeType" value="hexagon"/></xField>
            </xConstructor>)",
         {}},
        {"present empty list, present empty optional", Context::Plain,
         [](Objects& list) {
             ZImage& image = Add<ZImage>(list);
             image.SetId("i");
             // Setting nullopt marks the field as present and writes it as <nothing/>; fields that
             // are never set are left out entirely.
             image.SetAssetSourceFilename(std::nullopt);
             image.SetMask(Rectangle{1, 2, 3, 4});
             ZGroup& group = Add<ZGroup>(list);
             group.SetId("g");
             // Setting an empty list writes an empty array, keeping it distinct from an absent
             // list.
             group.SetChildren({});
         },
         R"(<zImage>
              <id><string value="i"/></id>
              <assetSourceFilename><nothing/></assetSourceFilename>
              <mask><rectangle x="1" y="2" w="3" h="4"/></mask>
            </zImage>
            <zGroup><id><string value="g"/></id><children><array/></children></zGroup>)",
         {}},
        {"only versioned fields: nothing but the holder", Context::Plain,
         [](Objects& list) { Add<ZTriangle>(list).SetCoverType(CoverType(CoverType::kManual)); },
         R"(<zTriangle><xFields>
              <xField name="coverType"><xEnum type="CoverType" value="manual"/></xField>
            </xFields></zTriangle>)",
         {"missing required field: id"}},
        {"each item chooses its own form", Context::Plain,
         [](Objects& list) {
             Add<ZSquare>(list).SetId("a");
             Add<ZZoomArea>(list).SetId("b");
             Add<ZSquare>(list).SetId("c");
         },
         R"(<zSquare><id><string value="a"/></id></zSquare>
            <xConstructor name="zZoomArea" type="zObject"><xField name="id"><xString value="b"/></xField></xConstructor>
            <zSquare><id><string value="c"/></id></zSquare>)",
         {}},
        {"an unknown kind keeps its tag and common fields", Context::Plain,
         [](Objects& list) {
             // An unknown kind is built by tag and written under that tag as an xConstructor. Its
             // common fields are xFields; here (1, 2, 3, 4) becomes rotation="4" scale="3".
             list.push_back(ZObject::Create("zHologram"));
             ZObject& object = *list.back();
             object.SetStyleClasses({"a"});
             object.SetLocalToWorld(1, 2, 3, 4);
             object.SetGroupId(std::nullopt);
             object.SetId("h");
         },
         R"(<xConstructor name="zHologram" type="zObject">
              <xField name="styleClasses"><xArray><xToken value="a"/></xArray></xField>
              <xField name="localToWorld"><xTransform2D x="1" y="2" rotation="4" scale="3"/></xField>
              <xField name="groupId"><xNothing/></xField>
              <xField name="id"><xString value="h"/></xField>
            </xConstructor>)",
         {}},
        {"connector ends and points, plain", Context::Plain,
         [](Objects& list) {
             ZArrow& arrow = Add<ZArrow>(list);
             arrow.SetId("a");
             // The head is a record written in plain element form, while the tail set to nullopt
             // becomes <nothing/>.
             arrow.SetConnectorHead(connectorEnd());
             arrow.MutableConnectorHead()->SetTarget("c1");
             arrow.SetConnectorTail(std::nullopt);
             // Written inside the holder after the plain fields.
             arrow.SetDegenerateInvisible(true);
             ZPencil& pencil = Add<ZPencil>(list);
             pencil.SetId("p");
             pencil.SetPoints({Point{1, 2}, Point{3.5, -0.25}});
         },
         R"(<zArrow>
              <id><string value="a"/></id>
              <connectorHead><connectorEnd><target><ref value="c1"/></target></connectorEnd></connectorHead>
              <connectorTail><nothing/></connectorTail>
              <xFields><xField name="degenerateInvisible"><xBool value="true"/></xField></xFields>
            </zArrow>
            <zPencil>
              <id><string value="p"/></id>
              <points><array><point value="1 2"/><point value="3.5 -0.25"/></array></points>
            </zPencil>)",
         {}},
        {"inside a snippet every object is an xConstructor", Context::Snippet,
         [](Objects& list) {
             // In a snippet every object is an xConstructor: an optional record is wrapped as
             // xJust around an xRecord, and points become xPoint entries inside an xArray.
             ZCircle& circle = Add<ZCircle>(list);
             circle.SetId("c");
             circle.SetEnabledZoomReveal(true);
             ZLine& line = Add<ZLine>(list);
             line.SetId("l");
             line.SetConnectorTail(connectorEnd());
             line.MutableConnectorTail()->SetTarget("c");
             ZMarker& marker = Add<ZMarker>(list);
             marker.SetId("m");
             marker.SetPoints({Point{0, 1}});
         },
         R"(<xConstructor name="zCircle" type="zObject">
              <xField name="id"><xString value="c"/></xField>
              <xField name="enabledZoomReveal"><xBool value="true"/></xField>
            </xConstructor>
            <xConstructor name="zLine" type="zObject">
              <xField name="id"><xString value="l"/></xField>
              <xField name="connectorTail"><xJust><xRecord type="connectorEnd">
                <xField name="target"><xRef value="c"/></xField>
              </xRecord></xJust></xField>
            </xConstructor>
            <xConstructor name="zMarker" type="zObject">
              <xField name="id"><xString value="m"/></xField>
              <xField name="points"><xArray><xPoint value="0 1"/></xArray></xField>
            </xConstructor>)",
         {}},
        {"rich text and video", Context::Plain,
         [](Objects& list) {
             ZRichText& text = Add<ZRichText>(list);
             text.SetId("r");
             // Setting a width inside the record makes the whole object take the xConstructor
             // form, with the optional width wrapped in xJust.
             text.MutableText().SetWidth(100.0);
             ZVideo& video = Add<ZVideo>(list);
             video.SetId("v");
             // In the plain form an optional string that is set is written as a bare string
             // element, with no wrapper marking that a value is there.
             video.SetOnlineAssetUrl(std::string("https://example.invalid/v"));
             video.SetVideoType("youtube");
         },
         R"(<xConstructor name="zRichText" type="zObject">
              <xField name="id"><xString value="r"/></xField>
              <xField name="text"><xRecord type="richText">
                <xField name="width"><xJust><xDouble value="100"/></xJust></xField>
              </xRecord></xField>
            </xConstructor>
            <zVideo>
              <id><string value="v"/></id>
              <onlineAssetUrl><string value="https://example.invalid/v"/></onlineAssetUrl>
              <videoType><string value="youtube"/></videoType>
            </zVideo>)",
         {}},
        {"an animated image: its asset id is a version-1 field", Context::Plain,
         [](Objects& list) {
             // Setting mediaAssetId makes the object an xConstructor, just as it does for zShape.
             ZAnimatedImage& image = Add<ZAnimatedImage>(list);
             image.SetId("a");
             image.SetMediaAssetId("m1");
         },
         R"(<xConstructor name="zAnimatedImage" type="zObject">
              <xField name="id"><xString value="a"/></xField>
              <xField name="mediaAssetId"><xString value="m1"/></xField>
            </xConstructor>)",
         {}},
    };
    for (const Case& c : cases) {
        Written written = WriteObjects(c.context, c.build);
        // ItemsText puts the indented expected text into the same form as ChildrenText, so the
        // layout of the literals does not matter.
        EXPECT_EQ(written.items, ItemsText(c.items)) << c.name;
        EXPECT_EQ(written.problems, c.problems) << c.name;
    }
}

// The elements written for a style block holding the given colour filter and fill type.
Written WriteStyle(UniquePtr<ColorFilter> filter, const char* fillType) {
    // Builds a bare block holding only what the case gives. A null filter or a null fillType
    // leaves that field unset, so it is not written.
    StyleBlock block;
    if (filter) {
        block.SetColorFilter(std::move(filter));
    }
    if (fillType != nullptr) {
        // Sets an empty fill type first and then its text, so unknown names such as diagonal can
        // be stored and written.
        block.SetFillType(FillType());
        block.MutableFillType()->SetFromText(fillType);
    }
    tinyxml2::XMLDocument document;
    // WriteStyleBlock writes below a given element, so the test supplies a parent and then reads
    // back the first element written under it.
    tinyxml2::XMLElement* parent = document.NewElement("parent");
    document.InsertEndChild(parent);
    Written written;
    written.problems = xml::WriteStyleBlock(block, parent);
    written.items = ChildrenText(parent->FirstChildElement());
    return written;
}

TEST(ObjectWriterTest, ColorFiltersAndFillTypes) {
    // Builds a blend with alpha 0.5 and, if asked, colour {255, 128, 0}, which is written as
    // #FF8000.
    auto blend = [](bool withColor) {
        auto filter = std::make_unique<SolidColorBlend>();
        filter->SetBlendAlpha(0.5);
        if (withColor) {
            filter->SetBlendColor(Color{255, 128, 0});
        }
        return UniquePtr<ColorFilter>(std::move(filter));
    };
    // Holds a UniquePtr, so the table cannot be copied and each filter is moved out when its case
    // runs.
    struct StyleCase {
        const char* name;
        UniquePtr<ColorFilter> filter;
        const char* fillType;
        const char* items;
        std::vector<std::string> problems;
    };
    // A filter is always written as an xConstructor inside xJust, whether its kind is known or was
    // created from an unknown tag. A known fill type takes the plain element form, and an unknown
    // one takes an xEnum.
    StyleCase cases[] = {
        {"blend without its colour", blend(false), nullptr,
         R"(<xFields><xField name="colorFilter"><xJust>
              <xConstructor name="solidColorBlend" type="colorFilter">
                <xField name="blendAlpha"><xDouble value="0.5"/></xField>
              </xConstructor>
            </xJust></xField></xFields>)",
         {"missing required field: blendColor"}},
        {"blend", blend(true), nullptr,
         R"(<xFields><xField name="colorFilter"><xJust>
              <xConstructor name="solidColorBlend" type="colorFilter">
                <xField name="blendAlpha"><xDouble value="0.5"/></xField>
                <xField name="blendColor"><xColor value="#FF8000"/></xField>
              </xConstructor>
            </xJust></xField></xFields>)",
         {}},
        {"no filter", ColorFilter::Create("noColorFilter"), nullptr,
         R"(<xFields><xField name="colorFilter"><xJust>
              <xConstructor name="noColorFilter" type="colorFilter"/>
            </xJust></xField></xFields>)",
         {}},
        {"unknown filter", ColorFilter::Create("tint"), nullptr,
         R"(<xFields><xField name="colorFilter"><xJust>
              <xConstructor name="tint" type="colorFilter"/>
            </xJust></xField></xFields>)",
         {}},
        {"known fill type", nullptr, "linear", R"(<fillType><fillType value="linear"/></fillType>)", {}},
        {"unknown fill type", nullptr, "diagonal", R"(<fillType><xEnum type="fillType" value="diagonal"/></fillType>)",
         {}},
    };
    // Not const, because each filter is moved into WriteStyle; each case is therefore usable only
    // once.
    for (StyleCase& c : cases) {
        Written written = WriteStyle(std::move(c.filter), c.fillType);
        EXPECT_EQ(written.items, ItemsText(c.items)) << c.name;
        EXPECT_EQ(written.problems, c.problems) << c.name;
    }
}

// Content groups of a snippet chapter are written as xRecord entries inside an xArray.
TEST(ObjectWriterTest, GroupsInsideXFormAreXRecords) {
    talvo root;
    // Called only to set up the snippet structure; the returned list is not used.
    testing::ObjectsOf(root, Context::Snippet);
    // Dereferenced twice and cast to StackAndPlanet, matching how the snippet context is laid out.
    auto& snippets = static_cast<StackAndPlanet&>(**root.MutableDocumentStyle().MutableTopicSnippets());
    snippets.MutableStackChapter().MutableContentGroups().emplace_back();
    snippets.MutableStackChapter().MutableContentGroups().back().SetId("g1");
    tinyxml2::XMLDocument document;
    // An empty problems vector means the group's only required data, its id, was enough.
    EXPECT_TRUE(xml::WriteDocumentRoot(root, document).empty());
    EXPECT_EQ(ChildrenText(FindField(&document, "contentGroups")),
              ItemsText(R"(<xArray><xRecord type="group"><xField name="id"><xString value="g1"/></xField></xRecord></xArray>)"));
}

}  // namespace
}  // namespace talvo::tinyzdom2
