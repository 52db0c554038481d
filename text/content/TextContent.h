#pragma once
// The text of one text object: shared paragraphs, the object's fixed width and the ranges of the
// text that are links. Content positions address the paragraphs as if they were joined with one
// line feed between neighbours (the plain text has exactly these positions). Every edit is
// copy-on-write at paragraph grain: touched paragraphs are replaced by new shared ones, the others
// stay shared with earlier copies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/content/Paragraph.h"
#include "text/content/SharedPtr.h"
#include "text/content/TextRange.h"

namespace talvo::text {

using ParagraphPtr = SharedPtr<const Paragraph>;

// The paragraphs an edit concerns.
struct ParagraphRange {
    uint32_t first = 0;
    uint32_t count = 0;

    bool operator==(const ParagraphRange&) const = default;
};

struct ParagraphLocation {
    uint32_t position = 0;  // clamped to the content
    uint32_t index = 0;     // of the paragraph
    uint32_t start = 0;     // content position of the paragraph's first character

    bool operator==(const ParagraphLocation&) const = default;
};

class TextContent {
public:
    TextContent() = default;
    TextContent(std::vector<ParagraphPtr> paragraphs, double width);
    // Line breaks in the text make the paragraphs (format {left, 0, none}); the empty text makes none.
    TextContent(std::string_view utf8, double width, const CharacterStyleContainer& style);
    // A copy shares the paragraphs and starts without link ranges; copy assignment keeps the
    // target's. Moving takes everything over, link ranges included.
    TextContent(const TextContent& other);
    TextContent& operator=(const TextContent& other);
    TextContent(TextContent&&) noexcept = default;
    TextContent& operator=(TextContent&&) noexcept = default;

    // Equal widths and the very same paragraph objects; link ranges are not compared.
    bool operator==(const TextContent& other) const;
    bool operator!=(const TextContent& other) const { return !(*this == other); }

    // Above 0 a fixed wrap width; 0 or less an automatic width.
    double GetWidth() const { return width_; }
    void SetWidth(double width) { width_ = width; }

    const std::vector<ParagraphPtr>& GetParagraphs() const { return paragraphs_; }
    // An empty paragraph for an index at or beyond the count.
    const Paragraph& GetParagraph(uint32_t index) const;
    uint32_t GetParagraphCount() const { return static_cast<uint32_t>(paragraphs_.size()); }
    uint32_t GetLength() const;
    std::u32string GetPlainText() const;
    std::string GetPlainTextUtf8() const;
    // Paragraphs first .. first + count - 1 joined with line feeds; each line feed takes the style
    // of the first character of the paragraph before it.
    StyledString GetStyledText(uint32_t first, uint32_t count) const;
    // The style at a content position; EmptyCharacterStyle when there are no paragraphs.
    const CharacterStyleContainer* GetStyleAt(uint32_t position) const;
    // The style text inserted at `position` takes; none when there are no paragraphs.
    std::optional<CharacterStyleContainer> GetInsertionStyle(uint32_t position) const;

    // `trailing` (for the end of a range) also gives a position at a paragraph's end past its break
    // to that paragraph.
    ParagraphLocation Locate(uint32_t position, bool trailing = false) const;
    uint32_t GetParagraphIndexAt(uint32_t position) const { return Locate(position).index; }
    uint32_t GetParagraphStartAt(uint32_t position) const { return Locate(position).start; }
    // The format fields of a paragraph; an index at or beyond the count reads the last one.
    ParagraphAlignment GetAlignment(uint32_t index) const;
    int32_t GetIndentLevel(uint32_t index) const;
    int32_t GetListKind(uint32_t index) const;
    void ClampParagraphRange(uint32_t& first, uint32_t& count) const;
    void ClampParagraphIndex(uint32_t& index) const;

    const std::vector<TextRange>& GetUrlRanges() const { return urlRanges_; }
    void SetUrlRanges(std::vector<TextRange> ranges) { urlRanges_ = std::move(ranges); }
    // Marks every character of every link range as a link, changing no other attribute.
    void ApplyUrlStyles();

    ParagraphRange Insert(uint32_t position, const StyledString& text);
    // With the insertion style at `position` (a default-constructed style when there is none).
    ParagraphRange InsertText(uint32_t position, std::u32string text);
    ParagraphRange InsertUtf8(uint32_t position, std::string_view text);
    ParagraphRange InsertUtf8(uint32_t position, std::string_view text, const CharacterStyleContainer& style);
    ParagraphRange InsertContent(uint32_t position, const TextContent& other);
    ParagraphRange Erase(uint32_t position, uint32_t length);
    // Erase, then insert; returns the insertion's range. The forms without a style take the
    // insertion style at `position` before erasing.
    ParagraphRange Replace(uint32_t position, uint32_t length, const StyledString& text);
    ParagraphRange Replace(uint32_t position, uint32_t length, std::u32string text);
    ParagraphRange ReplaceUtf8(uint32_t position, uint32_t length, std::string_view text);
    ParagraphRange ReplaceUtf8(uint32_t position, uint32_t length, std::string_view text,
                               const CharacterStyleContainer& style);
    // The first paragraph of the range and the number up to the last one that changed (0: none).
    ParagraphRange ApplyStyle(uint32_t position, uint32_t length, const CharacterStyleContainer& style, bool replace);
    ParagraphRange SetStyle(uint32_t position, uint32_t length, const CharacterStyleContainer& style) {
        return ApplyStyle(position, length, style, true);
    }

    // Paragraph formats over a clamped paragraph range; every paragraph in it is replaced.
    ParagraphRange SetAlignment(uint32_t first, uint32_t count, ParagraphAlignment alignment);
    ParagraphRange SetIndentLevel(uint32_t first, uint32_t count, int32_t level);
    ParagraphRange SetListKind(uint32_t first, uint32_t count, int32_t kind);
    ParagraphRange ToggleBullets(uint32_t first, uint32_t count);
    void ChangeIndentLevel(uint32_t first, uint32_t count, int32_t delta);

private:
    template <class Change>
    ParagraphRange ChangeFormats(uint32_t first, uint32_t count, Change change);
    CharacterStyleContainer InsertionStyleOrDefault(uint32_t position) const;
    // The format of a paragraph (the last one past the count); the default format without any.
    ParagraphFormat FormatOf(uint32_t index) const;

    double width_ = -1.0;
    std::vector<ParagraphPtr> paragraphs_;
    std::vector<TextRange> urlRanges_;
};

// Cuts `text` at every line feed and carriage return (CR LF counts as one break) into `lines`;
// always at least one part, the last possibly empty.
void SplitLines(const StyledString& text, std::vector<StyledString>& lines);

}  // namespace talvo::text
