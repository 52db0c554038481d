// The document background with its layers, and the two logo fields of the root, in the document
// XML: defaults, the later style classes of a layer, kept unknown layers and layer types, and
// the always-extended logo variant.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tests/Fragment.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/VariantTag.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::DomText;
using testing::ReadFragment;
using testing::WriteFragment;

// An empty element reads as all defaults, marks nothing present, and so writes back with no
// children.
TEST(BackgroundCodecTest, EmptyBackgroundReadsAsDefaultsAndWritesNothing) {
    background b;
    ASSERT_FALSE(ReadFragment("<background/>", b).Failed());
    EXPECT_TRUE(b.GetStyleClasses().empty());
    EXPECT_EQ(b.GetLayerType().GetValue(), BackgroundLayerType::kOpaque);
    EXPECT_TRUE(b.GetLayers().empty());
    // Presence is tracked apart from the value: the layer type reads as opaque but is not present.
    EXPECT_FALSE(b.IsStyleClassesPresent() || b.IsLayerTypePresent() || b.IsLayersPresent());
    EXPECT_EQ(WriteFragment(b), DomText("<background/>"));
}

TEST(BackgroundCodecTest, NewLayersHoldTheirDefaults) {
    // Each known layer tag and one tag the schema does not know start from the same base defaults.
    for (const char* tag : {"backgroundImage", "backgroundSwfGraphics", "backgroundVideo"}) {
        UniquePtr<BackgroundLayer> layer = BackgroundLayer::Create(tag);
        EXPECT_EQ(layer->GetDepth(), 1000.0) << tag;
        EXPECT_EQ(layer->GetFadeScale(), 0.002) << tag;
        const Transform2D& t = layer->GetLocalToWorld();
        EXPECT_TRUE(t.x == 0.0 && t.y == 0.0 && t.scale == 1.0 && t.rotation == 0.0) << tag;
        EXPECT_FALSE(layer->GetOnlineAssetId().has_value()) << tag;
    }
    UniquePtr<BackgroundLayer> image = BackgroundLayer::Create("backgroundImage");
    EXPECT_EQ(static_cast<BackgroundImage&>(*image).GetImageScaleY(), 1.0);
    // Defaults are not present, so a fresh image writes as an empty element.
    EXPECT_EQ(WriteFragment(image), DomText("<backgroundImage/>"));  // nothing present

    UniquePtr<BackgroundLayer> unknown = BackgroundLayer::Create("backgroundVideo");
    // The kept layer reports kind 2, an index that CreateBackgroundLayerByIndex below refuses to
    // build.
    EXPECT_EQ(unknown->GetKind(), 2);
    // A layer's style is looked up under its tag, the kept one for a layer this schema does not know.
    EXPECT_STREQ(VariantTag(*unknown), "backgroundVideo");
    EXPECT_STREQ(VariantTag(*image), "backgroundImage");
    // A layer the schema does not know writes back in extended form, carrying its tag as the name
    // and its variant type.
    EXPECT_EQ(WriteFragment(unknown), DomText(R"(<xConstructor name="backgroundVideo" type="backgroundLayer"/>)"));

    // Index 1 builds the SWF graphics layer; 2 and negative indexes give null.
    EXPECT_EQ(CreateBackgroundLayerByIndex(1)->GetKind(), BackgroundSwfGraphics::kKind);
    EXPECT_EQ(CreateBackgroundLayerByIndex(2), nullptr);
    EXPECT_EQ(CreateBackgroundLayerByIndex(-1), nullptr);
}

// Layers keep their document order, whatever their depth; a layer's style classes are a later
// field and go to its "xFields" even in a plain document.
const char kLayeredBackground[] = R"(
    <background>
      <styleClasses><array><token value="dark"/></array></styleClasses>
      <layerType><backgroundLayerType value="fade-between-transparent-layers"/></layerType>
      <layers><array>
        <backgroundImage>
          <onlineAssetId><string value="sky"/></onlineAssetId>
          <localToWorld><transform2D x="1" y="-2" rotation="90" scale="3"/></localToWorld>
          <depth><double value="1000"/></depth>
          <width><double value="640"/></width>
          <xFields><xField name="styleClasses"><xArray><xToken value="far"/><xToken value=""/></xArray></xField></xFields>
        </backgroundImage>
        <backgroundSwfGraphics>
          <depth><double value="10"/></depth>
          <fadeScale><double value="0.5"/></fadeScale>
          <swfBoundsLeft><double value="-5"/></swfBoundsLeft>
        </backgroundSwfGraphics>
      </array></layers>
    </background>)";

// Reads the two layers, checks their values, and writes back to the same DOM text.
TEST(BackgroundCodecTest, LayersAreReadAndWrittenInDocumentOrder) {
    background b;
    DeserializeResult result = ReadFragment(kLayeredBackground, b);
    ASSERT_FALSE(result.Failed()) << result.Message();
    EXPECT_EQ(b.GetLayerType().GetValue(), BackgroundLayerType::kFadeBetweenTransparentLayers);
    // A known enum value keeps the text it was read from.
    EXPECT_STREQ(b.GetLayerType().GetText(), "fade-between-transparent-layers");
    ASSERT_EQ(b.GetLayers().size(), 2u);
    const auto& image = static_cast<const BackgroundImage&>(*b.GetLayers()[0]);
    EXPECT_EQ(image.GetDepth(), 1000.0);
    // The styleClasses from xFields end up in the layer's ordinary field, and the empty token is
    // kept.
    EXPECT_EQ(image.GetStyleClasses(), (std::vector<std::string>{"far", ""}));
    EXPECT_EQ(image.GetLocalToWorld().rotation, 90.0);
    EXPECT_EQ(image.GetLocalToWorld().scale, 3.0);
    const auto& swf = static_cast<const BackgroundSwfGraphics&>(*b.GetLayers()[1]);
    EXPECT_EQ(swf.GetDepth(), 10.0);
    // An optional that is set reads as a value; one left out reads as nullopt and is not present.
    EXPECT_EQ(swf.GetSwfBoundsLeft(), std::optional<double>(-5.0));
    EXPECT_FALSE(swf.GetSwfBoundsTop().has_value());
    EXPECT_FALSE(swf.IsSwfBoundsTopPresent());
    // Writing back gives the same text, so order, presence and the xFields placement of style
    // classes all survive.
    EXPECT_EQ(WriteFragment(b), DomText(kLayeredBackground));
}

TEST(BackgroundCodecTest, UnknownLayerTypesAndLayersAreKeptAndWrittenBackExtended) {
    background b;
    // A text outside the enum still gets a value number and keeps its text for writing back.
    b.MutableLayerType().SetFromText("multiply");
    EXPECT_EQ(b.GetLayerType().GetValue(), 3);
    EXPECT_STREQ(b.GetLayerType().GetText(), "multiply");
    b.MutableLayers().push_back(BackgroundLayer::Create("backgroundVideo"));
    b.MutableLayers().back()->SetStyleClasses({"a"});
    // The unknown enum text goes out as xEnum and the unknown layer as xConstructor, with its
    // style classes as an xField inside.
    EXPECT_EQ(WriteFragment(b), DomText(R"(
        <background>
          <layerType><xEnum type="backgroundLayerType" value="multiply"/></layerType>
          <layers><array><xConstructor name="backgroundVideo" type="backgroundLayer">
            <xField name="styleClasses"><xArray><xToken value="a"/></xArray></xField>
          </xConstructor></array></layers>
        </background>)"));

    struct Case {
        const char* xml;
        const char* message;
        // Whether the reader is expected to flag something the schema does not know, as opposed to
        // a wrongly formed known item.
        bool unknownItem;
    };
    const Case kCases[] = {
        {R"(<background><layerType><xEnum type="backgroundLayerType" value="multiply"/></layerType></background>)",
         "unknown enum value: multiply", true},
        {R"(<background><layerType><backgroundLayerType value="multiply"/></layerType></background>)",
         "xEnum is required to hold this value: multiply", false},
        {R"(<background><layerType><xEnum type="BackgroundLayerType" value="opaque"/></layerType></background>)",
         "invalid xEnum type: BackgroundLayerType - expected: backgroundLayerType", false},
        {"<background><layers><array><backgroundVideo/></array></layers></background>",
         "unknown constructor requires xConstructor tag: backgroundVideo", true},
        {R"(<background><layers><array><xConstructor name="backgroundVideo" type="backgroundLayer"/>)"
         "</array></layers></background>",
         "unknown constructor: backgroundVideo", true},
        {R"(<background><layers><array><xConstructor name="backgroundImage" type="BackgroundLayer"/>)"
         "</array></layers></background>",
         "invalid xConstructor type: BackgroundLayer - expected: backgroundLayer", false},
        {"<background><layers><array><backgroundImage><styleClasses><array/></styleClasses></backgroundImage>"
         "</array></layers></background>",
         "xField required instead of field: styleClasses", false},
        {"<background><layers><array><backgroundImage><swfBoundsLeft><nothing/></swfBoundsLeft></backgroundImage>"
         "</array></layers></background>",
         "unknown field: swfBoundsLeft", true},
    };
    // Each case reads into a fresh background, so no case sees what an earlier one read.
    for (const Case& c : kCases) {
        background read;
        DeserializeResult result = ReadFragment(c.xml, read);
        // The message names the exact problem, and for a wrong type name it also names the
        // expected spelling.
        EXPECT_EQ(result.Message(), c.message) << c.xml;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.xml;
        // In every case the layer list stays empty after the read.
        EXPECT_TRUE(read.GetLayers().empty()) << c.xml;  // the failing layer is dropped
    }
}

std::string WriteRoot(const talvo& root) {
    tinyxml2::XMLDocument document;
    // Writing the root must give an empty list of errors.
    EXPECT_EQ(xml::WriteDocumentRoot(root, document), std::vector<std::string>());
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

std::string RootElement(const std::string& children) {
    const std::string ns = xml::kSchemaNamespace;
    // Builds the root element with the version and namespace attributes, using the namespace
    // itself as the schema location.
    return R"(<talvo version="2" xmlns=")" + ns + R"(" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )" +
           R"(xsi:schemaLocation=")" + ns + R"(">)" + children + "</talvo>";
}

TEST(LogoCodecTest, LogoRecordIsPlainAndTheLogoVariantAlwaysExtended) {
    talvo root;
    // emplace makes the plain logo field present, so it is written.
    logo& plainLogo = root.MutableLogo().emplace();
    plainLogo.SetStyleClasses({"corner"});
    plainLogo.SetOnlineAssetUrl(std::string("https://example.com/logo.png"));
    auto variant = std::make_unique<OrvaLogoV1>();
    variant->SetOfflineAssetId(std::string("off"));
    variant->SetBackgroundAlpha(0.5);
    variant->SetBackgroundColor(Color{0xFF, 0x80, 0x00});
    // Setting nullopt marks linkUrl present with no value, so it writes as xNothing, while
    // untouched fields such as onlineAssetUrl are left out.
    variant->SetLinkUrl(std::nullopt);
    root.SetOrvaLogo(UniquePtr<OrvaLogo>(std::move(variant)));

    const std::string written = WriteRoot(root);
    // The plain logo nests as a field element around a record element. The logo variant goes under
    // xFields even in a plain document, with every value wrapped in xJust.
    EXPECT_EQ(DomText(written), DomText(RootElement(R"(
        <logo><logo>
          <styleClasses><array><token value="corner"/></array></styleClasses>
          <onlineAssetUrl><string value="https://example.com/logo.png"/></onlineAssetUrl>
        </logo></logo>
        <xFields><xField name="orvaLogo"><xJust><xConstructor name="orvaLogoV1" type="orvaLogo">
          <xField name="offlineAssetId"><xJust><xString value="off"/></xJust></xField>
          <xField name="backgroundAlpha"><xJust><xDouble value="0.5"/></xJust></xField>
          <xField name="backgroundColor"><xJust><xColor value="#FF8000"/></xJust></xField>
          <xField name="linkUrl"><xNothing/></xField>
        </xConstructor></xJust></xField></xFields>)")));

    talvo back;
    DeserializeResult result = xml::ReadDocumentFromString(written, back);
    ASSERT_FALSE(result.Failed()) << result.Message();
    // An empty string from FirstDifference means the read-back root matches the written one in
    // every field.
    EXPECT_EQ(DeepComparer::FirstDifference(root, back), "");
}

TEST(LogoCodecTest, EmptyLogoVariantAndItsFailures) {
    // The variant's constructor with no fields at all.
    const std::string empty =
        RootElement(R"(<xFields><xField name="orvaLogo"><xJust>)"
                    R"(<xConstructor name="orvaLogoV1" type="orvaLogo"/></xJust></xField></xFields>)");
    talvo root;
    ASSERT_FALSE(xml::ReadDocumentFromString(empty, root).Failed());
    ASSERT_TRUE(root.GetOrvaLogo().has_value());
    const auto& variant = static_cast<const OrvaLogoV1&>(**root.GetOrvaLogo());
    // An empty constructor leaves every optional field without a value.
    EXPECT_FALSE(variant.GetBackgroundAlpha() || variant.GetBackgroundColor() || variant.GetLinkUrl() ||
                 variant.GetOnlineAssetUrl());
    // Writes back to the same text, so an empty constructor is not dropped.
    EXPECT_EQ(DomText(WriteRoot(root)), DomText(empty));

    EXPECT_EQ(OrvaLogo::Create("orvaLogoV1")->GetKind(), OrvaLogoV1::kKind);
    // Only index 0 builds a logo variant; index 1 gives null.
    EXPECT_EQ(CreateOrvaLogoByIndex(1), nullptr);

    struct Case {
        std::string xml;
        const char* message;
        bool unknownItem;
    };
    const Case kCases[] = {
        {RootElement(R"(<xFields><xField name="orvaLogo"><xJust><xConstructor name="orvaLogoV2" type="orvaLogo"/>)"
                     "</xJust></xField></xFields>"),
         "unknown constructor: orvaLogoV2", true},
        {RootElement(R"(<xFields><xField name="orvaLogo"><xJust><orvaLogoV1/></xJust></xField></xFields>)"),
         "xConstructor is required", false},
        {RootElement("<orvaLogo><nothing/></orvaLogo>"), "xField required instead of field: orvaLogo", false},
        {RootElement(R"(<logo><logo><xFields><xField name="onlineAssetUrl"><xNothing/></xField></xFields>)"
                     "</logo></logo>"),
         "field should not appear as xField: onlineAssetUrl", false},
    };
    // Each case reads a fresh root and checks the message and the unknown-item flag.
    for (const Case& c : kCases) {
        talvo read;
        DeserializeResult result = xml::ReadDocumentFromString(c.xml, read);
        EXPECT_EQ(result.Message(), c.message) << c.xml;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.xml;
    }
}

}  // namespace
}  // namespace talvo::tinyzdom2
