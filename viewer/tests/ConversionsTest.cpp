/*
 * Checks the converters that turn generated document-model values into viewer values. These cover
 * open enumerations, colours, rectangles, colour filters, video types and media assets, then span
 * styles, font sizes, and rich and older text with their links. Each test builds a small document
 * value through its setters, converts it and compares the result with worked numbers. Unrecognised
 * enum text, unset fields and unusable sizes are expected to fall back to defaults, and a refused
 * size is expected to log one warning per reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/log/LogCapture.h"

#include "document/generated/Model.h"
#include "viewer/scene/Components.h"
#include "viewer/scene/Conversions.h"
#include "viewer/scene/TextConversions.h"

namespace talvo::viewer {
namespace {

namespace tz = tinyzdom2;

// Builds a model enumeration from its text form through SetFromText, so a test can pass both known
// and unknown spellings.
template <class Enum>
Enum FromText(const char* text) {
    Enum value;
    value.SetFromText(text);
    return value;
}

// Only the listed spellings map to non-default values; "conic", "heavy", "oblique", "talvo" and
// "numbered" fall back to Solid, 0, 0, false and 0.
TEST(ValueConversionsTest, OpenEnumerationsMapUnrecognisedValuesToTheirDefaults) {
    EXPECT_EQ(ConvertFillType(FromText<tz::FillType>("linear")), FillType::Linear);
    EXPECT_EQ(ConvertFillType(FromText<tz::FillType>("radial")), FillType::Radial);
    EXPECT_EQ(ConvertFillType(FromText<tz::FillType>("solid")), FillType::Solid);
    EXPECT_EQ(ConvertFillType(FromText<tz::FillType>("conic")), FillType::Solid);
    EXPECT_EQ(ConvertFontWeight(FromText<tz::FontWeight>("bold")), 1);
    EXPECT_EQ(ConvertFontWeight(FromText<tz::FontWeight>("heavy")), 0);
    EXPECT_EQ(ConvertFontStyle(FromText<tz::FontStyle>("italic")), 1);
    EXPECT_EQ(ConvertFontStyle(FromText<tz::FontStyle>("oblique")), 0);
    EXPECT_TRUE(ConvertFontOrigin(FromText<tz::FontOrigin>("brandKit")));
    EXPECT_FALSE(ConvertFontOrigin(FromText<tz::FontOrigin>("talvo")));
    EXPECT_EQ(ConvertListType(FromText<tz::ListType>("bullet")), 1);
    EXPECT_EQ(ConvertListType(FromText<tz::ListType>("numbered")), 0);
    EXPECT_EQ(ConvertAlignment(FromText<tz::Alignment>("center")), ParagraphAlignment::Center);
    EXPECT_EQ(ConvertAlignment(FromText<tz::Alignment>("right")), ParagraphAlignment::Right);
    // The older text numbers right before center.
    EXPECT_EQ(ConvertLegacyAlignment(1), ParagraphAlignment::Right);
    EXPECT_EQ(ConvertLegacyAlignment(2), ParagraphAlignment::Center);
    EXPECT_EQ(ConvertLegacyAlignment(3), ParagraphAlignment::Justify);
}

TEST(ValueConversionsTest, ColoursRectanglesAndFilters) {
    // Channels are divided by 255, so 128 becomes 128 / 255 ≈ 0.50196081 as a float.
    const Color c = ConvertColor({255, 128, 0});
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.50196081f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 1.0f);

    // The rectangle is read as x, y, width, height: {10, 20, 30, 40} gives min (10, 20) and max
    // (10 + 30, 20 + 40) = (40, 60).
    const TBounds2D<double> r = ConvertRect({10, 20, 30, 40});
    EXPECT_EQ(r.min, glm::dvec2(10, 20));
    EXPECT_EQ(r.max, glm::dvec2(40, 60));

    // No filter, the no-colour filter and a sepia filter all give the default ColorFilter; the
    // solid colour blend carries its colour, with its blend alpha as the fourth value.
    EXPECT_EQ(ConvertColorFilter(nullptr), ColorFilter());
    EXPECT_EQ(ConvertColorFilter(tz::ColorFilter::Create("noColorFilter").get()), ColorFilter());
    EXPECT_EQ(ConvertColorFilter(tz::ColorFilter::Create("sepia").get()), ColorFilter());
    tz::SolidColorBlend blend;
    blend.SetBlendAlpha(0.5);
    blend.SetBlendColor({255, 0, 0});
    EXPECT_EQ(ConvertColorFilter(&blend), (ColorFilter{1.0f, 0.0f, 0.0f, 0.5f}));

    // Matching is case-sensitive, and an empty string gives Unknown.
    EXPECT_EQ(ParseVideoType("youtube"), VideoType::YouTube);
    EXPECT_EQ(ParseVideoType("YouTube"), VideoType::Unknown);
    EXPECT_EQ(ParseVideoType(""), VideoType::Unknown);
    EXPECT_EQ(ParseVideoType("vimeo"), VideoType::Vimeo);
}

TEST(ValueConversionsTest, MediaAssetTakesTheDocumentFieldsInItsOwnOrder) {
    tz::sound sound;
    sound.SetOnlineAssetId(std::string("online"));
    // Fields that were never set come back as empty strings.
    const MediaAsset only = MediaAssetFromDocument(sound);
    EXPECT_EQ(only.GetOnlineAssetId(), "online");
    EXPECT_EQ(only.GetOfflineAssetId(), "");
    EXPECT_EQ(only.GetSourceFilename(), "");
    EXPECT_EQ(only.GetOnlineAssetUrl(), "");
    sound.SetOfflineAssetId(std::string("offline"));
    sound.SetAssetSourceFilename(std::string("a.mp3"));
    sound.SetOnlineAssetUrl(std::string("https://example.invalid/a.mp3"));
    // The MediaAsset constructor takes the source filename, online id, offline id and then the
    // URL, which differs from the order the setters are called in.
    EXPECT_EQ(MediaAssetFromDocument(sound), MediaAsset("a.mp3", "online", "offline", "https://example.invalid/a.mp3"));
}

// Makes a span with the given text, adding a hyperlink only when a link is passed.
tz::span Span(const std::string& text, std::optional<std::string> link = std::nullopt) {
    tz::span span;
    span.SetText(text);
    if (link) span.SetHyperlink(*link);
    return span;
}

TEST(TextConversionsTest, SpanStylesSetOnlyWhatTheDocumentGives) {
    tz::spanStyle style;
    // A style with nothing set converts to a container with no set flags.
    const CharacterStyleContainer empty = ConvertSpanStyle(style);
    EXPECT_EQ(empty.GetSetFlags(), 0u);

    style.SetColor(tz::Color{255, 128, 0});
    style.SetFontWeight(FromText<tz::FontWeight>("bold"));
    const CharacterStyleContainer coloured = ConvertSpanStyle(style);
    // The colour is packed as 0xRRGGBBAA with full alpha, so (255, 128, 0) becomes 0xFF8000FF; the
    // font size stays unset because the style never gave one.
    EXPECT_EQ(coloured.GetColor(), 0xFF8000FFu);
    EXPECT_EQ(coloured.GetFontWeight(), 1);
    EXPECT_TRUE(coloured.IsSet(StyleAttribute::Color));
    EXPECT_TRUE(coloured.IsSet(StyleAttribute::FontWeight));
    EXPECT_FALSE(coloured.IsSet(StyleAttribute::FontSize));
}

// Sizes that would give infinite or negative geometry are refused with a warning on both readers;
// the character then takes the size of the style it is merged with.
TEST(TextConversionsTest, UnusableFontSizesAreRefusedWithAWarning) {
    const double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double size;
        bool kept;
    } cases[] = {{12.5, true}, {0.0, true}, {-1.0, false}, {-kInf, false}, {kInf, false},
                 {std::numeric_limits<double>::quiet_NaN(), false}, {1e300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A new capture for each case means each case's warnings are counted alone.
        log::LogCapture capture;
        tz::spanStyle style;
        style.SetFontSize(c.size);
        tz::TextSpan span;
        span.hasSize = true;
        span.size = c.size;
        // The same size goes through the current span-style reader and the older span reader, and
        // both must give the same outcome.
        for (const CharacterStyleContainer& converted : {ConvertSpanStyle(style), ConvertLegacySpanStyle(span)}) {
            EXPECT_EQ(converted.IsSet(StyleAttribute::FontSize), c.kept);
            // Merging with DefaultCharacterStyle must give a finite, non-negative size, so a
            // refused size leaves the default's size in place.
            const float merged = converted.MergedWith(DefaultCharacterStyle).GetFontSize();
            EXPECT_TRUE(std::isfinite(merged) && merged >= 0.0f);
            if (c.kept) EXPECT_EQ(merged, static_cast<float>(c.size));
        }
        // A refused size gives one warning from each reader; a kept size gives none.
        EXPECT_EQ(capture.Messages(log::LogLevel::Warn).size(), c.kept ? 0u : 2u);
    }
}

TEST(TextConversionsTest, RichTextLinksCountCharactersAndParagraphSeparators) {
    tz::richText rich;
    tz::paragraph first;
    first.MutableSpans().push_back(Span("ab"));
    tz::paragraph second;
    second.MutableSpans().push_back(Span("\xC3\xA9", "https://example.invalid/"));  // one character, two bytes
    rich.MutableParagraphs().push_back(std::move(first));
    rich.MutableParagraphs().push_back(std::move(second));

    // Offsets count characters plus one for each paragraph separator: "ab" is 2, plus 1 separator,
    // so the link starts at 3 and covers the single two-byte character.
    const std::vector<RichTextLink> links = CollectRichTextLinks(rich);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], (RichTextLink{3, 1, "https://example.invalid/"}));

    const text::TextContent content = ConvertRichText(rich);
    // Rich text gives no width, which shows as -1. Its paragraphs are joined with a newline, and
    // its hyperlink produces no URL range.
    EXPECT_EQ(content.GetWidth(), -1.0);
    EXPECT_EQ(content.GetParagraphCount(), 2u);
    EXPECT_EQ(content.GetPlainTextUtf8(), "ab\n\xC3\xA9");
    EXPECT_TRUE(content.GetUrlRanges().empty());
}

TEST(TextConversionsTest, OnlyTheOlderTextDetectsWebLinks) {
    const std::string words = "see https://example.com now";
    tz::Text legacy;
    legacy.width = 200;
    // Legacy align 2 maps to Center, as the legacy numbering checked above shows.
    legacy.paragraphs.push_back({.spans = {tz::TextSpan{.text = words}}, .align = 2});
    const text::TextContent content = ConvertLegacyText(legacy);
    EXPECT_EQ(content.GetWidth(), 200.0);
    EXPECT_EQ(content.GetAlignment(0), ParagraphAlignment::Center);
    ASSERT_EQ(content.GetUrlRanges().size(), 1u);
    const text::TextRange link = content.GetUrlRanges()[0];
    // "see " is four characters, so the detected URL starts at offset 4; a character there carries
    // a URL in its style, and the first character does not.
    EXPECT_EQ(link.start, 4u);
    EXPECT_TRUE(content.GetStyleAt(link.start)->GetUrl());
    EXPECT_FALSE(content.GetStyleAt(0)->GetUrl());

    tz::richText rich;
    tz::paragraph p;
    p.MutableSpans().push_back(Span(words));
    rich.MutableParagraphs().push_back(std::move(p));
    // The same words given as rich text produce no URL ranges.
    EXPECT_TRUE(ConvertRichText(rich).GetUrlRanges().empty());
}

}  // namespace
}  // namespace talvo::viewer
