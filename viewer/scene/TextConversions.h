#pragma once
// The two document texts as laid-out text content: the rich text of a rich-text object, which
// carries its links one per linked span, and the older text of a text object, whose web links are
// found in its plain text.

#include <cstdint>
#include <string>
#include <vector>

#include "document/generated/Model_media.h"
#include "document/tinyzdom2/Values.h"
#include "text/content/TextContent.h"
#include "text/styles/CharacterStyleContainer.h"

namespace talvo::viewer {

// One hyperlink of a rich text, in characters of the content (one per paragraph separator).
struct RichTextLink {
    uint32_t start = 0;
    uint32_t length = 0;
    std::string url;

    bool operator==(const RichTextLink&) const = default;
};

CharacterStyleContainer ConvertSpanStyle(const tinyzdom2::spanStyle& style);
CharacterStyleContainer ConvertLegacySpanStyle(const tinyzdom2::TextSpan& span);
// Width -1 (automatic) when the document gives none; no link detection.
text::TextContent ConvertRichText(const tinyzdom2::richText& richText);
std::vector<RichTextLink> CollectRichTextLinks(const tinyzdom2::richText& richText);
// With the web links of its plain text as link ranges, marked as links.
text::TextContent ConvertLegacyText(const tinyzdom2::Text& text);

}  // namespace talvo::viewer
