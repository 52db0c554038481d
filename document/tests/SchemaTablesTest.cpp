// The generated tables against lists written down separately from the schema description, so a
// typo in the description (a name, a required flag, a version, an order) shows up here.
// A field is written "name", with "*" when required and "^1" when its item version is 1.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "document/generated/Model.h"

namespace talvo::tinyzdom2 {
namespace {

using Rows = std::vector<std::string>;

// Renders a table as one row per entry in slot order. Each row is the name, then "*" if the entry
// is required, then "^" and the version when it is not 0. So a required entry of version 1 named
// mediaAssetId becomes "mediaAssetId*^1". It also checks that each entry's stored index equals its
// position, so a table whose slots skip or repeat fails here even when the names match.
Rows FieldRows(const std::vector<FieldInfo>& table) {
    Rows rows;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // A wrong slot is reported with the entry's name, but the row is still built, so one bad
        // index does not stop the rest of the table from being compared.
        EXPECT_EQ(table[i].index, static_cast<int32_t>(i)) << table[i].name;
        std::string row = table[i].name;
        row.append(table[i].required ? "*" : "");
        // Version 0 prints nothing, so the expected lists below mark only later entries. Any other
        // version prints its own number, so 2 would give "^2".
        if (table[i].version != 0) {
            row.append("^").append(std::to_string(table[i].version));
        }
        rows.push_back(row);
    }
    return rows;
}

// Concatenates the parts in the order given, so an expected table can be written as shared groups
// plus its own rows. For example, Join({{"position*"}, topicLists}) yields seven rows with
// position* first. An empty list yields an empty result.
Rows Join(std::initializer_list<Rows> parts) {
    Rows all;
    for (const Rows& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Checks that FieldsByName() holds the same entries as Fields(), reordered by name, with each
// entry's index still pointing at its own slot in Fields().
template <class T>
void ExpectSortedCopy() {
    const auto& byName = T::FieldsByName();
    // This ASSERT returns from this helper only and skips the loops below, so a size mismatch
    // cannot send entry.index past the end of Fields(). The calling test carries on.
    ASSERT_EQ(byName.size(), T::Fields().size());
    // The comparison is strictly less, so two entries with the same name fail here. So does any
    // pair out of byte order, since std::string comparison puts capitals before lower case.
    for (std::size_t i = 1; i < byName.size(); ++i) {
        EXPECT_LT(std::string(byName[i - 1].name), std::string(byName[i].name));
    }
    for (const FieldInfo& entry : byName) {
        // Looking the name up through entry.index proves that the sorted copy carries the original
        // slot, not the entry's position in name order.
        EXPECT_STREQ(T::Fields()[entry.index].name, entry.name);
    }
}

// Each expected list is in slot order, which is the order the fields are appended, not name order.
// A mixin's fields sit where the mixin is appended, which is why startPointToken is at slot 0 of
// every path step.
TEST(SchemaTablesTest, FieldTables) {
    const Rows pathStepCommon = {"startPointToken^1", "actions", "comingFrom^1", "narrative^1", "pathSounds^1", "sound"};
    const Rows mediaAsset = {"assetSourceFilename", "offlineAssetId", "onlineAssetId", "onlineAssetUrl"};
    const Rows imageGroup = {"height", "imageScaleX", "imageScaleY", "isFlipped", "mask", "width"};
    const Rows topicLists = {"contentGroups^1", "coverGroups^1",   "masterGroups^1",
                             "surfaceGroups^1", "visualGroups^1", "topicChildren^1"};

    // Here talvo names the root record type, the same type ExpectSortedCopy<talvo> uses below.
    // Unqualified lookup finds it in this namespace before the enclosing namespace of the same
    // name.
    EXPECT_EQ(FieldRows(talvo::Fields()),
              (Rows{"aspectRatio", "background", "backgroundSound", "branding^1", "documentStyle", "editorPath^1",
                    "editorWorkflowMode^1", "grouping^1", "logo", "orvaLogo^1", "overview", "path",
                    "pathStartPointToken^1", "talvoType^1", "templateInfo", "topicType^1", "zObjects"}));
    EXPECT_EQ(FieldRows(templateInfo::Fields()), (Rows{"baseId*", "themeId*"}));
    EXPECT_EQ(FieldRows(styleDeclaration::Fields()),
              (Rows{"hasFeatureCornerRadius^1", "hasFeatureTint^1", "styleBlock*", "styleSelector*"}));
    EXPECT_EQ(FieldRows(documentStyle::Fields()),
              (Rows{"chartStyle^1", "colorPaletteInfo^1", "fontClasses", "fontFamilies", "styleDeclarations",
                    "themeColors^1", "topicSnippets^1"}));
    EXPECT_EQ(FieldRows(StyleBlock::Fields()),
              (Rows{"alpha", "attachPadding^1", "backgroundAlpha", "backgroundColor", "backgroundCornerRadius^1",
                    "backgroundPadding", "borderAlpha", "borderColor", "borderThickness", "color", "colorFilter^1",
                    "cornerRadius^1", "deprecatedBackgroundPaddingHorizontal^1",
                    "deprecatedBackgroundPaddingVertical^1", "displayBackground", "fillType", "fontClass",
                    "gradEndAlpha", "gradEndColor", "gradStartAlpha", "gradStartColor", "padding", "radius",
                    "thickness"}));
    EXPECT_EQ(FieldRows(BrandKit::Fields()), (Rows{"brandId*", "hash*", "ownerId*"}));
    // An empty table must compare equal to an empty Rows, so a variant that gains any field, even
    // an optional one, fails here.
    EXPECT_EQ(FieldRows(NoBrandKit::Fields()), Rows{});
    EXPECT_EQ(FieldRows(UnknownBranding::Fields()), Rows{});
    EXPECT_EQ(FieldRows(FixedThemeColors::Fields()), (Rows{"color1*", "color2*", "color3*", "color4*", "color5*"}));
    EXPECT_EQ(FieldRows(ColorPaletteById::Fields()), (Rows{"colorPaletteId*"}));
    EXPECT_EQ(FieldRows(ChartPdfStyle::Fields()), (Rows{"darkStyle*", "lightStyle*"}));
    EXPECT_EQ(FieldRows(chartPdfStyleTheme::Fields()),
              (Rows{"axisColor*", "backgroundColor*", "dataColor1*", "dataColor2*", "dataColor3*", "dataColor4*",
                    "dataColor5*", "labelColor*"}));

    // Paths: the steps and actions of both path models share their tables field for field.
    const Rows actionCommon = {"startPointToken^1", "narrative^1", "pathSounds^1"};
    const Rows none;
    // The same expected rows are applied to the matching variant of each path model in turn, so
    // the two models cannot drift apart without one iteration failing.
    for (const auto& table : {FlyToObject::Fields(), FlyToObjectEp::Fields()}) {
        // target* lands after the six shared step fields, at slot 6, which the sorted-copy check
        // below expects as "target@6".
        EXPECT_EQ(FieldRows(table), Join({pathStepCommon, {"target*"}}));
    }
    for (const auto& table : {FlyToOverview::Fields(), FlyToOverviewEp::Fields(), UnknownPathStep::Fields(),
                              UnknownEditorPathStep::Fields()}) {
        EXPECT_EQ(FieldRows(table), pathStepCommon);
    }
    for (const auto& table : {FadeInObject::Fields(), FadeOutObject::Fields(), ZoomToObject::Fields(),
                              FadeInObjectEp::Fields(), FadeOutObjectEp::Fields(), ZoomToObjectEp::Fields()}) {
        EXPECT_EQ(FieldRows(table), Join({actionCommon, {"target*"}}));
    }
    for (const auto& table : {ZoomToOverview::Fields(), ZoomToOverviewEp::Fields(), UnknownPathAction::Fields(),
                              UnknownEditorPathAction::Fields()}) {
        EXPECT_EQ(FieldRows(table), actionCommon);
    }
    // The target-group mixin joined these variants later, so its field takes version 1 here.
    for (const auto& table : {FadeInObjects::Fields(), FadeOutObjects::Fields(), FadeInObjectsEp::Fields(),
                              FadeOutObjectsEp::Fields()}) {
        EXPECT_EQ(FieldRows(table), Join({actionCommon, {"targets", "targetGroups^1"}}));
    }
    // The mixins' own tables are built at version 0, so targetGroups has no "^1" here. It does
    // carry one in the fade-objects variants above, where the group is appended with version 1.
    EXPECT_EQ(FieldRows(HasTargetGroups::Fields()), (Rows{"targetGroups"}));
    EXPECT_EQ(FieldRows(HasTargets::Fields()), (Rows{"targets"}));
    EXPECT_EQ(FieldRows(HasTarget::Fields()), (Rows{"target*"}));
    // startPointToken is "^1" even in the mixin's own table. Its version is therefore fixed by the
    // group itself, not raised by the table that appends it.
    EXPECT_EQ(FieldRows(PossiblyStartPoint::Fields()), (Rows{"startPointToken^1"}));
    EXPECT_EQ(FieldRows(EditorPathV1::Fields()), (Rows{"pathGenerationStrategy", "steps"}));
    // The two editor path versions differ only in the item version of steps.
    EXPECT_EQ(FieldRows(EditorPathV2::Fields()), (Rows{"pathGenerationStrategy", "steps^1"}));
    for (const auto& table : {UnknownEditorPath::Fields(), Legacy::Fields(), LegacyFinishOnOverview::Fields(),
                              VisitOverview::Fields(), VisitNone::Fields(), VisitParent::Fields(),
                              VisitOverviewAndParent::Fields(), UnknownPathGenerationStrategy::Fields(),
                              UnknownComingFrom::Fields(), UnknownNarrative::Fields()}) {
        EXPECT_EQ(FieldRows(table), none);
    }
    EXPECT_EQ(FieldRows(pathStartPointToken::Fields()), (Rows{"id*"}));
    EXPECT_EQ(FieldRows(TopicRef::Fields()), (Rows{"target*"}));
    EXPECT_EQ(FieldRows(PlainTextNarrative::Fields()), (Rows{"text*"}));
    // Shows that FieldsByName keeps each entry's slot. For FlyToObject, actions comes first by
    // name but sits at slot 1, and startPointToken sorts after sound while keeping slot 0.
    Rows sortedStep;
    for (const FieldInfo& entry : FlyToObject::FieldsByName()) {
        sortedStep.push_back(std::string(entry.name) + "@" + std::to_string(entry.index));
    }
    EXPECT_EQ(sortedStep, (Rows{"actions@1", "comingFrom@2", "narrative@3", "pathSounds@4", "sound@5",
                                "startPointToken@0", "target@6"}));

    const Rows structureCommon = {"children", "id*"};
    EXPECT_EQ(FieldRows(Page::Fields()), (Rows{"children", "contentGroups^1", "contentLayoutInfo^1"}));
    // topicLists fills slots 1 to 6, right after position*. Both chapters and both snippets below
    // must keep the group in that place and order.
    EXPECT_EQ(FieldRows(StackChapter::Fields()),
              Join({{"position*"}, topicLists, {"coverLayoutInfo^1", "internalLayoutInfo^1"}}));
    EXPECT_EQ(FieldRows(PlanetChapter::Fields()),
              Join({{"position*"}, topicLists,
                    {"contentLayoutInfo^1", "coverLayoutInfo^1", "internalLayoutInfo^1", "smartStructure*"}}));
    EXPECT_EQ(FieldRows(UnknownTopic::Fields()), Rows{});
    EXPECT_EQ(FieldRows(topicPlanetChapterSnippet::Fields()),
              Join({{"position*"}, topicLists,
                    {"contentLayoutInfo^1", "coverLayoutInfo^1", "internalLayoutInfo^1", "smartStructure*",
                     "zObjects"}}));
    EXPECT_EQ(FieldRows(topicStackChapterSnippet::Fields()),
              Join({{"position*"}, topicLists, {"coverLayoutInfo^1", "internalLayoutInfo^1", "zObjects"}}));
    EXPECT_EQ(FieldRows(StackAndPlanet::Fields()), (Rows{"planetChapter*", "stackChapter*"}));
    EXPECT_EQ(FieldRows(UnknownTopicSnippets::Fields()), Rows{});
    EXPECT_EQ(FieldRows(topicChild::Fields()), (Rows{"behaviour*", "child*", "role^1"}));
    EXPECT_EQ(FieldRows(Content::Fields()), (Rows{"layoutRole^1"}));
    EXPECT_EQ(FieldRows(Cover::Fields()), (Rows{"layoutRole^1"}));
    EXPECT_EQ(FieldRows(Visual::Fields()), (Rows{"layoutRole^1"}));
    EXPECT_EQ(FieldRows(Surface::Fields()), (Rows{"layoutRole"}));
    EXPECT_EQ(FieldRows(Master::Fields()), Rows{});
    EXPECT_EQ(FieldRows(TopicShapeRole::Fields()), Rows{});
    EXPECT_EQ(FieldRows(TopicShape::Fields()), Rows{});
    // Appending the topic-children group at version 0 to an empty table reproduces topicLists
    // exactly. So its "^1" marks are fixed in the group itself, not raised by the chapter that
    // appends it.
    std::vector<FieldInfo> topicChildrenGroup;
    HasTopicChildren::AppendFields(topicChildrenGroup, 0);
    EXPECT_EQ(FieldRows(topicChildrenGroup), topicLists);
    EXPECT_EQ(FieldRows(Absolute::Fields()), (Rows{"localToWorld*"}));
    EXPECT_EQ(FieldRows(WrapChildrenNoBaseline::Fields()), (Rows{"rotationRad"}));
    EXPECT_EQ(FieldRows(UnknownPosition::Fields()), Rows{});
    EXPECT_EQ(FieldRows(ContentLayoutById::Fields()), (Rows{"contentLayoutById*"}));
    EXPECT_EQ(FieldRows(CoverLayoutById::Fields()), (Rows{"coverLayoutId*"}));
    EXPECT_EQ(FieldRows(InternalLayoutById::Fields()), (Rows{"internalLayoutId*"}));
    EXPECT_EQ(FieldRows(OverviewLayoutById::Fields()), (Rows{"overviewLayoutById*"}));
    EXPECT_EQ(FieldRows(UnknownCoverLayoutInfo::Fields()), Rows{});
    // The unknown smart-structure variant keeps the shared children and id* fields, unlike most
    // unknown variants here, whose tables are empty.
    EXPECT_EQ(FieldRows(UnifiedSmartStructure::Fields()), structureCommon);
    EXPECT_EQ(FieldRows(LinearSmartStructure::Fields()),
              Join({structureCommon, {"baseline^1", "widthUpscaleOnArcPercent^1"}}));
    EXPECT_EQ(FieldRows(ChainSmartStructure::Fields()), Join({structureCommon, {"chainLinks^1"}}));
    EXPECT_EQ(FieldRows(UnknownSmartStructure::Fields()), structureCommon);
    // styleClasses comes first and contentGroups follows it, although neither would lead in name
    // order; this table too is in append order.
    EXPECT_EQ(FieldRows(overview::Fields()),
              (Rows{"styleClasses", "contentGroups^1", "minimumScale", "overviewBounds^1", "overviewLayoutInfo^1",
                    "smartStructure", "usesChapters^1", "usesSmartStructure"}));
    EXPECT_EQ(FieldRows(AutomaticOverviewBounds::Fields()), Rows{});
    EXPECT_EQ(FieldRows(FixedOverviewBounds::Fields()), (Rows{"boundsInWorld*"}));
    EXPECT_EQ(FieldRows(UnknownOverviewBounds::Fields()), Rows{});

    // sound and pathSound share the media-asset group plus audioType and mediaLength. pathSound
    // appends loop and pathLength after them, while editorPathSound has playbackLengthUserIntent
    // where pathLength would be.
    EXPECT_EQ(FieldRows(sound::Fields()), Join({mediaAsset, {"audioType", "mediaLength"}}));
    EXPECT_EQ(FieldRows(pathSound::Fields()), Join({mediaAsset, {"audioType", "mediaLength", "loop", "pathLength"}}));
    EXPECT_EQ(FieldRows(editorPathSound::Fields()),
              Join({mediaAsset, {"audioType", "mediaLength", "loop", "playbackLengthUserIntent"}}));
    EXPECT_EQ(FieldRows(pdfAsset::Fields()),
              Join({mediaAsset, imageGroup, {"pageNumber", "pdfBoundsLeft", "pdfBoundsTop", "transparent"}}));
    EXPECT_EQ(FieldRows(importedPdfAsset::Fields()),
              (Rows{"importJobId*", "noBackgroundPdfAsset*", "originalPdfAsset*", "sourcePageNumber*"}));
    EXPECT_EQ(FieldRows(background::Fields()), (Rows{"styleClasses", "layerType", "layers"}));
    // The image group sits between the layer fields and the bounds fields, so
    // BackgroundSwfGraphics is written as four joined parts rather than one list.
    EXPECT_EQ(FieldRows(BackgroundSwfGraphics::Fields()),
              Join({mediaAsset, {"localToWorld", "styleClasses^1", "depth", "fadeScale"}, imageGroup,
                    {"swfBoundsLeft", "swfBoundsTop"}}));
    EXPECT_EQ(FieldRows(OrvaLogoV1::Fields()), Join({mediaAsset, {"backgroundAlpha", "backgroundColor", "linkUrl"}}));
    EXPECT_EQ(FieldRows(fontFace::Fields()), (Rows{"fontSrc*", "fontSrcWithOrigin^1", "fontStyle", "fontWeight"}));
    EXPECT_EQ(FieldRows(fontClass::Fields()), (Rows{"fontFamily", "fontStyle", "fontWeight", "name*"}));

    // The sorted-copy check runs only on these tables and the few named in the later tests, not on
    // every table compared above.
    ExpectSortedCopy<talvo>();
    ExpectSortedCopy<FlyToObject>();
    ExpectSortedCopy<ZCircle>();
    ExpectSortedCopy<StyleBlock>();
    ExpectSortedCopy<documentStyle>();
    ExpectSortedCopy<PlanetChapter>();
    ExpectSortedCopy<topicPlanetChapterSnippet>();
    ExpectSortedCopy<overview>();
}

// One kind of canvas object: its tag, its kind index and its field table as rows.
struct KindRows {
    std::string tag;
    // Holds the variant's kKind. The expected array gives each kind the same number as its
    // position, 0 to 24.
    int32_t kind;
    Rows rows;
};

// Reads only static members, so V must provide Tag(), kKind and Fields() without an instance. The
// rows go through FieldRows, which also checks the slots.
template <class V>
KindRows Kind() {
    return KindRows{V::Tag(), V::kKind, FieldRows(V::Fields())};
}

TEST(SchemaTablesTest, CanvasObjectFieldTables) {
    // Every canvas object's table begins with these four entries in this order, so each kind is
    // written as common followed by its own groups.
    const Rows common = {"styleClasses", "localToWorld", "groupId^1", "id*"};
    const Rows rectangular = {"height", "width"};
    // This is the group of the container kinds, appended after the rectangular fields where a kind
    // has them. zZoomArea, zShape and zPlaceholder are rectangular but have no children group.
    const Rows children = {"children",    "coverObject^1", "coverType^1",    "enabledZoomReveal",
                           "isChapter^1", "isPage^1",      "manualCovers^1", "smartStructure^1"};
    const Rows media = {"assetSourceFilename", "offlineAssetId", "onlineAssetId", "onlineAssetUrl"};
    const Rows image = {"height", "imageScaleX", "imageScaleY", "isFlipped", "mask", "width"};
    // pdf is the image group followed by the page and bounds fields, shared by zPdf, zChartPdf and
    // zSlide.
    const Rows pdf = Join({image, {"pageNumber", "pdfBoundsLeft", "pdfBoundsTop", "transparent"}});
    const Rows line = {"arcHeight", "isHidden^1", "startEndDistance", "connectorHead", "connectorTail",
                       "degenerateInvisible^1"};

    // Entries are in kind order, so each entry's kind equals its array position. The loop below
    // matches them against actual and ZObject::Tags() by that position.
    const KindRows expected[] = {
        {"zGroup", 0, Join({common, children})},
        {"zBracketFrame", 1, Join({common, rectangular, children})},
        {"zCircle", 2, Join({common, {"radius"}, children})},
        {"zCircleFrame", 3, Join({common, rectangular, children})},
        {"zInvisibleFrame", 4, Join({common, rectangular, children})},
        {"zZoomArea", 5, Join({common, rectangular})},
        {"zShape", 6, Join({common, rectangular, {"hyperlink^1", "shapeType*"}})},
        {"zRectangleFrame", 7, Join({common, rectangular, children})},
        {"zSquare", 8, Join({common, rectangular, children})},
        {"zTriangle", 9, Join({common, rectangular, children})},
        {"zSwfGraphics", 10,
         Join({common, media, image, {"swfBoundsLeft", "swfBoundsTop", "isPlaceholder", "hyperlink^1"}})},
        {"zPdf", 11, Join({common, media, pdf, {"isPlaceholder", "hyperlink^1"}})},
        {"zChartPdf", 12, Join({common, media, pdf, {"hyperlink^1", "chartId*", "chartType*"}})},
        {"zImage", 13, Join({common, media, image, {"isPlaceholder", "hyperlink^1"}})},
        {"zPlaceholder", 14, Join({common, rectangular})},
        {"zLine", 15, Join({common, line})},
        {"zArrow", 16, Join({common, line})},
        {"zText", 17, Join({common, {"isPlaceholder", "text"}})},
        {"zRichText", 18, Join({common, {"isPlaceholder", "text*"}})},
        {"zVideo", 19, Join({common, media, {"videoType*"}})},
        {"zMarker", 20, Join({common, {"points"}})},
        {"zPencil", 21, Join({common, {"points"}})},
        {"zTopicContainer", 22, Join({common, {"topic*"}})},
        {"zSlide", 23, Join({common, media, pdf, {"hyperlink^1", "importedAsset*"}})},
        {"zAnimatedImage", 24, Join({common, {"mediaAssetId*^1", "hyperlink^1"}})},
    };
    // Must list the variants in the same order as expected; a swap shows up as a tag mismatch at
    // that index.
    const KindRows actual[] = {
        Kind<ZGroup>(),    Kind<ZBracketFrame>(), Kind<ZCircle>(),         Kind<ZCircleFrame>(),
        Kind<ZInvisibleFrame>(), Kind<ZZoomArea>(), Kind<ZShape>(),        Kind<ZRectangleFrame>(),
        Kind<ZSquare>(),   Kind<ZTriangle>(),     Kind<ZSwfGraphics>(),    Kind<ZPdf>(),
        Kind<ZChartPdf>(), Kind<ZImage>(),        Kind<ZPlaceholder>(),    Kind<ZLine>(),
        Kind<ZArrow>(),    Kind<ZText>(),         Kind<ZRichText>(),       Kind<ZVideo>(),
        Kind<ZMarker>(),   Kind<ZPencil>(),       Kind<ZTopicContainer>(), Kind<ZSlide>(),
        Kind<ZAnimatedImage>(),
    };
    // Both ASSERTs stop the test before the loop if a count differs, since the loop indexes actual
    // and ZObject::Tags() by expected's positions.
    ASSERT_EQ(std::size(actual), std::size(expected));
    ASSERT_EQ(ZObject::Tags().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(actual[i].tag, expected[i].tag);
        EXPECT_EQ(actual[i].kind, expected[i].kind) << expected[i].tag;
        EXPECT_EQ(actual[i].rows, expected[i].rows) << expected[i].tag;
        // Ties each kind number to the sum's tag table: the variant with kKind i must be the tag
        // at index i.
        EXPECT_EQ(ZObject::Tags()[i].tag, expected[i].tag);
    }
    // The unknown canvas variant keeps the four common fields and none of any kind's own.
    EXPECT_EQ(FieldRows(UnknownZObject::Fields()), common);

    EXPECT_EQ(FieldRows(SolidColorBlend::Fields()), (Rows{"blendAlpha*", "blendColor*"}));
    EXPECT_TRUE(NoColorFilter::Fields().empty());
    EXPECT_TRUE(UnknownColorFilter::Fields().empty());
    // The unknown color filter has an empty table but still reports constructor version 2, as does
    // every unknown variant checked in this file.
    EXPECT_EQ(UnknownColorFilter::ConstructorVersion(), 2);
    EXPECT_EQ(FieldRows(group::Fields()), (Rows{"id*"}));
    EXPECT_EQ(FieldRows(connectorEnd::Fields()), (Rows{"target*"}));

    // Keeps only the names, dropping slots and flags, to check the order FieldsByName() produces.
    auto names = [](const std::vector<FieldInfo>& table) {
        Rows rows;
        for (const FieldInfo& entry : table) {
            rows.push_back(entry.name);
        }
        return rows;
    };
    // Sorted order differs from slot order here. ZTopicContainer's table starts with styleClasses
    // and localToWorld, but by name groupId and id come first.
    EXPECT_EQ(names(ZTopicContainer::FieldsByName()), (Rows{"groupId", "id", "localToWorld", "styleClasses", "topic"}));
    EXPECT_EQ(names(ZLine::FieldsByName()),
              (Rows{"arcHeight", "connectorHead", "connectorTail", "degenerateInvisible", "groupId", "id", "isHidden",
                    "localToWorld", "startEndDistance", "styleClasses"}));
    ExpectSortedCopy<ZSlide>();
    ExpectSortedCopy<UnknownZObject>();
}

// "name=number" for each value, with "^1" for a value of item version 1.
template <class E>
Rows ValueRows() {
    Rows rows;
    for (const EnumValueInfo& v : E::Values()) {
        // A value named "off" numbered 3 at version 0 gives "off=3". Any nonzero version prints
        // "^1", not its own number.
        rows.push_back(std::string(v.name) + "=" + std::to_string(v.value) + (v.version ? "^1" : ""));
    }
    // kCount must equal the number of values in the table, so a count constant out of step with
    // Values() fails even when every name matches.
    EXPECT_EQ(E::kCount, static_cast<int32_t>(rows.size()));
    return rows;
}

TEST(SchemaTablesTest, EnumTables) {
    // In each expected list the numbers run from 0 in list order, and that order is byte order of
    // the names. Digits come before letters and capitals before lower case, so "16:9" takes 0 and
    // "off" takes 3.
    EXPECT_EQ(ValueRows<AspectRatio>(), (Rows{"16:9=0", "4:3=1", "custom=2", "off=3"}));
    EXPECT_EQ(ValueRows<Grouping>(), (Rows{"off=0", "on=1"}));
    EXPECT_EQ(ValueRows<TalvoType>(), (Rows{"converted-from-moren=0", "kesto=1"}));
    // Only SlideLayout, SlideLayoutAmended and Standard are at version 0; every other value is
    // marked "^1".
    EXPECT_EQ(ValueRows<EditorWorkflowMode>(),
              (Rows{"AnimatedImage=0^1", "BrandKit=1^1", "EditableOverview=2^1", "EditorPathV1=3^1", "EditorPathV2=4^1",
                    "HyperlinksOnAssets=5^1", "LogoLinkAndBackground=6^1", "OverviewAndContentLayout=7^1",
                    "RichText=8^1", "SlideLayout=9", "SlideLayoutAmended=10", "Standard=11", "SwfTint=12^1",
                    "Unified=13^1"}));
    EXPECT_EQ(ValueRows<TopicType>(),
              (Rows{"ChainAllowedInTopics=0^1", "ExtendedBehaviours=1^1", "Frame=2", "TopicShape=3^1",
                    "UnifiedSmartStructures=4^1", "WrappedInTopicContainer=5"}));
    EXPECT_EQ(ValueRows<CoverType>(), (Rows{"manual=0", "single=1"}));
    EXPECT_EQ(ValueRows<FillType>(), (Rows{"linear=0", "radial=1", "solid=2"}));
    EXPECT_EQ(ValueRows<ShapeType>(), (Rows{"oval=0", "rectangle=1", "triangle=2"}));
    EXPECT_EQ(ValueRows<FontStyle>(), (Rows{"italic=0", "normal=1"}));
    EXPECT_EQ(ValueRows<FontWeight>(), (Rows{"bold=0", "normal=1"}));
    EXPECT_EQ(ValueRows<FontOrigin>(), (Rows{"brandKit=0", "talvo=1"}));
    EXPECT_EQ(ValueRows<Alignment>(), (Rows{"center=0", "justify=1", "left=2", "right=3"}));
    EXPECT_EQ(ValueRows<ListType>(), (Rows{"bullet=0", "none=1"}));
    EXPECT_EQ(ValueRows<BackgroundLayerType>(),
              (Rows{"all-layers-full-alpha=0", "fade-between-transparent-layers=1", "opaque=2"}));
}

// The tags of a sum in index order, each with "^1" when the variant's own item version is 1.
// Every tag-table entry carries version 0; a variant's version lives in its class.
template <class S, class... V>
Rows TagRows() {
    Rows rows;
    // The sum's tag table is checked here only for its count and its zero versions. When variant
    // classes are given, the returned rows come from those classes instead.
    for (const VariantTagInfo& t : S::Tags()) {
        EXPECT_EQ(t.version, 0) << t.tag;
        rows.push_back(t.tag);
    }
    EXPECT_EQ(S::kVariantCount, static_cast<int32_t>(rows.size()));
    // Builds one row per variant class, in the order the caller lists them: its tag plus "^1" when
    // ConstructorVersion() is nonzero. So EditorPathV2 at version 1 gives "editorPathV2^1".
    Rows versions = {(std::string(V::Tag()) + (V::ConstructorVersion() ? "^1" : ""))...};
    // Either no classes or exactly one per tag must be given; a partial list fails here.
    EXPECT_TRUE(versions.empty() || versions.size() == rows.size());
    // With no classes, the sum's own tags are returned, so that expectation says nothing about the
    // variants' versions.
    return versions.empty() ? rows : versions;
}

TEST(SchemaTablesTest, SumVariantsInIndexOrder) {
    // The extra parentheses keep the commas of a template argument list from splitting EXPECT_EQ's
    // macro arguments. They are written on the single-argument calls as well.
    EXPECT_EQ((TagRows<BackgroundLayer>()), (Rows{"backgroundImage", "backgroundSwfGraphics"}));
    // Branding lists noBrandKit before brandKit, so index order in a sum need not be name order.
    EXPECT_EQ((TagRows<Branding>()), (Rows{"noBrandKit", "brandKit"}));
    EXPECT_EQ((TagRows<ChartStyle>()), (Rows{"chartPdfStyle"}));
    EXPECT_EQ((TagRows<ColorFilter>()), (Rows{"noColorFilter", "solidColorBlend"}));
    EXPECT_EQ((TagRows<ColorPaletteInfo>()), (Rows{"colorPaletteById"}));
    EXPECT_EQ((TagRows<ComingFrom, TopicRef>()), (Rows{"topicRef"}));
    EXPECT_EQ((TagRows<ContentLayoutInfo, ContentLayoutById>()), (Rows{"contentLayoutById"}));
    EXPECT_EQ((TagRows<ContentLayoutRole, ContentTitle, ContentIcon>()), (Rows{"contentTitle", "contentIcon"}));
    EXPECT_EQ((TagRows<CoverLayoutInfo, CoverLayoutById>()), (Rows{"coverLayoutById"}));
    EXPECT_EQ((TagRows<CoverLayoutRole, CoverTitle, CoverIcon>()), (Rows{"coverTitle", "coverIcon"}));
    // Only the second editor path variant is at version 1.
    EXPECT_EQ((TagRows<EditorPath, EditorPathV1, EditorPathV2>()), (Rows{"editorPathV1", "editorPathV2^1"}));
    EXPECT_EQ((TagRows<EditorPathAction, FadeInObjectEp, FadeOutObjectEp, ZoomToObjectEp, ZoomToOverviewEp,
                       FadeInObjectsEp, FadeOutObjectsEp>()),
              (Rows{"fadeInObjectEp", "fadeOutObjectEp^1", "zoomToObjectEp^1", "zoomToOverviewEp^1",
                    "fadeInObjectsEp^1", "fadeOutObjectsEp^1"}));
    EXPECT_EQ((TagRows<EditorPathStep, FlyToObjectEp, FlyToOverviewEp>()), (Rows{"flyToObjectEp", "flyToOverviewEp"}));
    EXPECT_EQ((TagRows<InternalLayoutInfo, InternalLayoutById>()), (Rows{"internalLayoutById"}));
    EXPECT_EQ((TagRows<Narrative, PlainTextNarrative>()), (Rows{"plainTextNarrative"}));
    EXPECT_EQ((TagRows<OrvaLogo>()), (Rows{"orvaLogoV1"}));
    EXPECT_EQ((TagRows<OverviewBounds, AutomaticOverviewBounds, FixedOverviewBounds>()), (Rows{"automaticOverviewBounds", "fixedOverviewBounds"}));
    EXPECT_EQ((TagRows<OverviewLayoutInfo, OverviewLayoutById>()), (Rows{"overviewLayoutById"}));
    EXPECT_EQ((TagRows<PathAction, FadeInObject, FadeOutObject, ZoomToObject, ZoomToOverview, FadeInObjects,
                       FadeOutObjects>()),
              (Rows{"fadeInObject", "fadeOutObject^1", "zoomToObject^1", "zoomToOverview^1", "fadeInObjects^1",
                    "fadeOutObjects^1"}));
    EXPECT_EQ((TagRows<PathGenerationStrategy, Legacy, LegacyFinishOnOverview, VisitOverview, VisitNone, VisitParent,
                       VisitOverviewAndParent>()),
              (Rows{"legacy", "legacyFinishOnOverview", "visitOverview", "visitNone", "visitParent",
                    "visitOverviewAndParent"}));
    EXPECT_EQ((TagRows<PathStep, FlyToObject, FlyToOverview>()), (Rows{"flyToObject", "flyToOverview"}));
    EXPECT_EQ((TagRows<PlaybackLengthUserIntent>()), (Rows{"backgroundSound", "nextPathStep", "nextZoom"}));
    EXPECT_EQ((TagRows<Position, Absolute, WrapChildrenNoBaseline>()), (Rows{"absolute", "wrapChildrenNoBaseline"}));
    EXPECT_EQ((TagRows<SmartStructure, UnifiedSmartStructure, LinearSmartStructure, ChainSmartStructure>()),
              (Rows{"unifiedSmartStructure^1", "linearSmartStructure", "chainSmartStructure^1"}));
    EXPECT_EQ((TagRows<SurfaceLayoutRole, SurfaceTopicShape>()), (Rows{"surfaceTopicShape"}));
    EXPECT_EQ((TagRows<ThemeColors>()), (Rows{"fixedThemeColors"}));
    EXPECT_EQ((TagRows<Topic, Page, StackChapter, PlanetChapter>()), (Rows{"page", "stackChapter", "planetChapter"}));
    EXPECT_EQ((TagRows<TopicChildBehaviour, Content, Cover, Visual, Surface, Master>()),
              (Rows{"content", "cover", "visual", "surface^1", "master^1"}));
    EXPECT_EQ((TagRows<TopicChildRole, TopicShapeRole>()), (Rows{"topicShapeRole"}));
    EXPECT_EQ((TagRows<TopicSnippets, StackAndPlanet>()), (Rows{"stackAndPlanet"}));
    EXPECT_EQ((TagRows<VisualLayoutRole, VisualAnchor, SlideAnchor_4_3, SlideAnchor_16_9, SlideDecorator, TopicShape,
                       ContentArea>()),
              (Rows{"visualAnchor", "slideAnchor_4_3", "slideAnchor_16_9", "slideDecorator", "topicShape^1",
                    "contentArea^1"}));
    // The same 25 canvas variants, in the kind order of the canvas test above, now with their
    // versions.
    EXPECT_EQ((TagRows<ZObject, ZGroup, ZBracketFrame, ZCircle, ZCircleFrame, ZInvisibleFrame, ZZoomArea, ZShape,
                       ZRectangleFrame, ZSquare, ZTriangle, ZSwfGraphics, ZPdf, ZChartPdf, ZImage, ZPlaceholder, ZLine,
                       ZArrow, ZText, ZRichText, ZVideo, ZMarker, ZPencil, ZTopicContainer, ZSlide, ZAnimatedImage>()),
              (Rows{"zGroup",      "zBracketFrame", "zCircle",     "zCircleFrame",    "zInvisibleFrame",
                    "zZoomArea^1", "zShape^1",      "zRectangleFrame", "zSquare",     "zTriangle",
                    "zSwfGraphics", "zPdf",         "zChartPdf^1", "zImage",          "zPlaceholder",
                    "zLine",       "zArrow",        "zText",       "zRichText^1",     "zVideo",
                    "zMarker",     "zPencil",       "zTopicContainer^1", "zSlide^1",  "zAnimatedImage^1"}));
    // UnknownZObject's kind, 25, is one past the last known kind, which is 24 for zAnimatedImage.
    EXPECT_EQ(UnknownZObject::ConstructorVersion(), 2);
    EXPECT_EQ(UnknownZObject().GetKind(), 25);
    // The unknown variant of every path sum: version 2, kind just past the known variants.
    const std::vector<std::pair<int32_t, int32_t>> unknownPathVariants = {
        {UnknownPathStep().GetKind(), UnknownPathStep::ConstructorVersion()},
        {UnknownEditorPathStep().GetKind(), UnknownEditorPathStep::ConstructorVersion()},
        {UnknownPathAction().GetKind(), UnknownPathAction::ConstructorVersion()},
        {UnknownEditorPathAction().GetKind(), UnknownEditorPathAction::ConstructorVersion()},
        {UnknownEditorPath().GetKind(), UnknownEditorPath::ConstructorVersion()},
        {UnknownPathGenerationStrategy().GetKind(), UnknownPathGenerationStrategy::ConstructorVersion()},
        {UnknownComingFrom().GetKind(), UnknownComingFrom::ConstructorVersion()},
        {UnknownNarrative().GetKind(), UnknownNarrative::ConstructorVersion()},
    };
    // Each unknown kind equals its sum's count of known variants. PathStep, EditorPathStep and
    // EditorPath have 2; PathAction, EditorPathAction and PathGenerationStrategy have 6;
    // ComingFrom and Narrative have 1. Every one is at version 2.
    EXPECT_EQ(unknownPathVariants, (std::vector<std::pair<int32_t, int32_t>>{
                                       {2, 2}, {2, 2}, {6, 2}, {6, 2}, {2, 2}, {6, 2}, {1, 2}, {1, 2}}));
}

// The text and media area: the tables not listed above, the groups appended with another version,
// and the unknown variants of its sums.
TEST(SchemaTablesTest, TextAndMediaTables) {
    const Rows mediaAsset = {"assetSourceFilename", "offlineAssetId", "onlineAssetId", "onlineAssetUrl"};
    const Rows imageGroup = {"height", "imageScaleX", "imageScaleY", "isFlipped", "mask", "width"};
    // layerCommon is the media group followed by the layer's own fields; styleClasses is the only
    // one of these at version 1.
    const Rows layerCommon = {"assetSourceFilename", "offlineAssetId", "onlineAssetId", "onlineAssetUrl",
                              "localToWorld",        "styleClasses^1", "depth",         "fadeScale"};
    EXPECT_EQ(FieldRows(richText::Fields()), (Rows{"paragraphs", "width"}));
    EXPECT_EQ(FieldRows(paragraph::Fields()), (Rows{"paragraphStyle*", "spans"}));
    EXPECT_EQ(FieldRows(span::Fields()), (Rows{"hyperlink", "style*", "text"}));
    EXPECT_EQ(FieldRows(paragraphStyle::Fields()), (Rows{"alignment", "indent", "listType"}));
    EXPECT_EQ(FieldRows(spanStyle::Fields()),
              (Rows{"color", "fontFamily", "fontSize", "fontStyle", "fontWeight", "underline"}));
    EXPECT_EQ(FieldRows(fontSourceWithOrigin::Fields()), (Rows{"origin*", "source*"}));
    EXPECT_EQ(FieldRows(fontFamily::Fields()), (Rows{"fontFaces*", "name"}));
    // The lambda runs at once to build the expected rows: layerCommon followed by the image group,
    // fourteen rows in all.
    EXPECT_EQ(FieldRows(BackgroundImage::Fields()), [&] {
        Rows rows = layerCommon;
        rows.insert(rows.end(), imageGroup.begin(), imageGroup.end());
        return rows;
    }());
    // The unknown background layer keeps layerCommon but not the image group.
    EXPECT_EQ(FieldRows(UnknownBackgroundLayer::Fields()), layerCommon);
    EXPECT_EQ(FieldRows(logo::Fields()), (Rows{"styleClasses", "assetSourceFilename", "offlineAssetId",
                                               "onlineAssetId", "onlineAssetUrl"}));
    EXPECT_TRUE(UnknownOrvaLogo::Fields().empty());
    EXPECT_TRUE(BackgroundSound::Fields().empty() && NextPathStep::Fields().empty() && NextZoom::Fields().empty() &&
                UnknownPlaybackLengthUserIntent::Fields().empty());

    // A group appended with version 1 makes every entry a later one, except those fixed at 1 anyway.
    std::vector<FieldInfo> later;
    // Appended at version 1, HasSound raises every entry to "^1", including the media-asset fields
    // that are plain in sound's own table.
    HasSound::AppendFields(later, 1);
    EXPECT_EQ(FieldRows(later), (Rows{"assetSourceFilename^1", "offlineAssetId^1", "onlineAssetId^1",
                                      "onlineAssetUrl^1", "audioType^1", "mediaLength^1"}));
    std::vector<FieldInfo> after;
    // A plain entry at slot 0, so the groups that follow must continue from slot 1. mediaAssetId
    // takes slot 1 and fontFace's four fields take slots 2 to 5, which FieldRows checks.
    AppendFieldInfo(after, "first", false, 0, 0);
    // mediaAssetId keeps its required flag when raised, so it prints "*^1".
    HasMediaAssetId::AppendFields(after, 1);
    // At version 0, fontFace's entries keep their own versions, so only fontSrcWithOrigin is "^1".
    fontFace::AppendFields(after, 0);
    EXPECT_EQ(FieldRows(after),
              (Rows{"first", "mediaAssetId*^1", "fontSrc*", "fontSrcWithOrigin^1", "fontStyle", "fontWeight"}));

    // Each unknown kind is again the count of known variants: two background layers, one logo and
    // three playback intents.
    EXPECT_EQ(UnknownBackgroundLayer().GetKind(), 2);
    EXPECT_EQ(UnknownOrvaLogo().GetKind(), 1);
    EXPECT_EQ(UnknownPlaybackLengthUserIntent().GetKind(), 3);
    EXPECT_EQ(UnknownBackgroundLayer::ConstructorVersion(), 2);
    EXPECT_EQ(UnknownOrvaLogo::ConstructorVersion(), 2);
    EXPECT_EQ(UnknownPlaybackLengthUserIntent::ConstructorVersion(), 2);
    // TypeName() returns the type's own name for sums and enums alike.
    EXPECT_STREQ(PlaybackLengthUserIntent::TypeName(), "PlaybackLengthUserIntent");
    EXPECT_STREQ(OrvaLogo::TypeName(), "OrvaLogo");
    EXPECT_STREQ(BackgroundLayerType::TypeName(), "BackgroundLayerType");

    ExpectSortedCopy<span>();
    ExpectSortedCopy<BackgroundImage>();
    ExpectSortedCopy<editorPathSound>();
}

}  // namespace
}  // namespace talvo::tinyzdom2
