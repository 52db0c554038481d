/*
 * Turns the document's two text forms into laid-out text content. Each paragraph's spans are
 * appended in order into one styled string, each with its own converted character style, and the
 * paragraph gets a format from its alignment, indent and list type. Rich text gets no link
 * detection; CollectRichTextLinks counts its linked spans in characters. Legacy text instead has
 * the web links of its assembled plain text detected and styled. Both span converters set only the
 * fields the document gives, and both pass font sizes through the same range check.
 */
#include "viewer/scene/TextConversions.h"

#include <cmath>
#include <limits>

#include "foundation/log/Log.h"

#include "text/content/Paragraph.h"
#include "text/links/DetectUrls.h"
#include "text/strings/StyledString.h"
#include "viewer/scene/Conversions.h"

namespace talvo::viewer {

namespace {

// Alpha is always opaque: red 255, green 128, blue 0 packs to 0xFF8000FF.
uint32_t PackOpaque(const tinyzdom2::Color& c) {
    return uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8 | 0xFFu;
}

void Append(StyledString& paragraph, const std::string& utf8, const CharacterStyleContainer& style) {
    // Inserting at the current length appends, so the spans keep document order.
    paragraph.Insert(paragraph.GetLength(), StyledString::FromUtf8(utf8, style));
}

// A size that is not a finite float or below zero would give infinite or negative geometry: the
// character keeps no size of its own and takes the size of the style it is merged with.
void SetFontSizeIfUsable(CharacterStyleContainer& style, double size, const char* where) {
    // NaN and infinities fail the first test, -1 fails the second and 1e40 fails the third; 0 is
    // accepted.
    if (!std::isfinite(size) || size < 0.0 || size > std::numeric_limits<float>::max()) {
        log::Warn("%s: font size %s is not usable; the inherited size is used", where, size);
        return;
    }
    style.SetFontSize(static_cast<float>(size));
}

}  // namespace

CharacterStyleContainer ConvertSpanStyle(const tinyzdom2::spanStyle& style) {
    CharacterStyleContainer out;
    // Each unset field stays unset, so the style this one is merged with supplies it.
    if (style.GetColor()) out.SetColor(PackOpaque(*style.GetColor()));
    if (style.GetFontFamily()) out.SetFont(*style.GetFontFamily());
    if (style.GetFontSize()) SetFontSizeIfUsable(out, *style.GetFontSize(), "ConvertSpanStyle");
    if (style.GetFontWeight()) out.SetFontWeight(ConvertFontWeight(*style.GetFontWeight()));
    if (style.GetFontStyle()) out.SetFontStyle(ConvertFontStyle(*style.GetFontStyle()));
    if (style.GetUnderline()) out.SetUnderline(*style.GetUnderline());
    return out;
}

CharacterStyleContainer ConvertLegacySpanStyle(const tinyzdom2::TextSpan& span) {
    CharacterStyleContainer out;
    if (span.hasColor) out.SetColor(PackOpaque(span.color));
    if (span.hasFont) out.SetFont(span.font);
    if (span.hasSize) SetFontSizeIfUsable(out, span.size, "ConvertLegacySpanStyle");
    // Legacy weight and style are numbers: any non-zero value maps to 1 and zero maps to 0.
    if (span.hasWeight) out.SetFontWeight(span.weight != 0 ? 1 : 0);
    if (span.hasStyle) out.SetFontStyle(span.style != 0 ? 1 : 0);
    if (span.hasUnderline) out.SetUnderline(span.underline);
    return out;
}

text::TextContent ConvertRichText(const tinyzdom2::richText& richText) {
    std::vector<text::ParagraphPtr> paragraphs;
    paragraphs.reserve(richText.GetParagraphs().size());
    for (const tinyzdom2::paragraph& p : richText.GetParagraphs()) {
        const tinyzdom2::paragraphStyle& ps = p.GetParagraphStyle();
        const ParagraphFormat format(ConvertAlignment(ps.GetAlignment()), ps.GetIndent(),
                                     ConvertListType(ps.GetListType()));
        StyledString string;
        for (const tinyzdom2::span& s : p.GetSpans()) Append(string, s.GetText(), ConvertSpanStyle(s.GetStyle()));
        paragraphs.push_back(MakeShared<const Paragraph>(std::move(string), format));
    }
    // Width -1 stands for automatic width when the document gives none.
    const double width = richText.GetWidth() ? *richText.GetWidth() : -1.0;
    return text::TextContent(std::move(paragraphs), width);
}

std::vector<RichTextLink> CollectRichTextLinks(const tinyzdom2::richText& richText) {
    std::vector<RichTextLink> links;
    // Runs across all paragraphs, one character per separator. With paragraphs "ab" plus linked
    // "cd", then linked "e", the links are (2, 2) and (5, 1).
    uint32_t position = 0;
    const auto& paragraphs = richText.GetParagraphs();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        for (const tinyzdom2::span& s : paragraphs[i].GetSpans()) {
            // Characters, not bytes: the layout counts UTF-32 characters.
            const uint32_t length = StyledString::FromUtf8(s.GetText(), CharacterStyleContainer()).GetLength();
            if (s.GetHyperlink()) links.push_back({.start = position, .length = length, .url = *s.GetHyperlink()});
            position += length;
        }
        // A separator follows every paragraph but the last.
        if (i + 1 < paragraphs.size()) position += 1;
    }
    return links;
}

text::TextContent ConvertLegacyText(const tinyzdom2::Text& source) {
    std::vector<text::ParagraphPtr> paragraphs;
    paragraphs.reserve(source.paragraphs.size());
    for (const tinyzdom2::TextParagraph& p : source.paragraphs) {
        const ParagraphFormat format(ConvertLegacyAlignment(p.align), p.indent,
                                     p.listType != 0 ? ParagraphFormat::kBullet : ParagraphFormat::kNoList);
        StyledString string;
        for (const tinyzdom2::TextSpan& s : p.spans) Append(string, s.text, ConvertLegacySpanStyle(s));
        paragraphs.push_back(MakeShared<const Paragraph>(std::move(string), format));
    }
    text::TextContent content(std::move(paragraphs), source.width);
    // The ranges must be set before ApplyUrlStyles, which styles them.
    content.SetUrlRanges(text::DetectUrls(content.GetPlainText()));
    content.ApplyUrlStyles();
    return content;
}

}  // namespace talvo::viewer
