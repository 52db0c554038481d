/*
 * Paragraph-grained editing of text content. Locate maps a content position to a paragraph index
 * and that paragraph's start. Each edit copies the touched paragraphs, changes the copies and
 * stores them as new shared paragraphs, so earlier copies of the content keep their own. Inserts
 * and erases that create or remove line breaks rebuild the affected span from a joined styled
 * string cut again by SplitLines. Format edits all run through ChangeFormats, and Replace is an
 * Erase followed by an Insert at the same position.
 */
#include "text/content/TextContent.h"

#include <algorithm>

#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

bool IsLineBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

ParagraphPtr MakeParagraph(Paragraph&& paragraph) { return MakeShared<const Paragraph>(std::move(paragraph)); }

}  // namespace

void SplitLines(const StyledString& text, std::vector<StyledString>& lines) {
    lines.clear();
    const std::u32string& chars = text.GetText();
    uint32_t segmentStart = 0;
    for (uint32_t c = 0; c < chars.size(); ++c) {
        if (!IsLineBreak(chars[c])) continue;
        lines.push_back(text.Substring(segmentStart, c - segmentStart));
        // A CR directly followed by LF is skipped as one break: "a\r\nb" gives "a" and "b", not an
        // empty part between them.
        if (chars[c] == U'\r' && c + 1 < chars.size() && chars[c + 1] == U'\n') ++c;
        segmentStart = c + 1;
    }
    // The tail is always pushed, so "" yields one empty part and "a\n" yields "a" and "".
    lines.push_back(text.Substring(segmentStart, text.GetLength() - segmentStart));
}

TextContent::TextContent(std::vector<ParagraphPtr> paragraphs, double width)
    : width_(width), paragraphs_(std::move(paragraphs)) {}

TextContent::TextContent(std::string_view utf8, double width, const CharacterStyleContainer& style) : width_(width) {
    // Going through Insert: empty text returns early and leaves no paragraphs, while other text
    // first creates one empty paragraph and is then split at its breaks.
    Insert(0, StyledString(Utf8ToUtf32(utf8), style));
}

TextContent::TextContent(const TextContent& other) : width_(other.width_), paragraphs_(other.paragraphs_) {}

TextContent& TextContent::operator=(const TextContent& other) {
    width_ = other.width_;
    paragraphs_ = other.paragraphs_;
    return *this;
}

bool TextContent::operator==(const TextContent& other) const {
    // The vectors compare SharedPtr by address, so separately built paragraphs with equal text
    // still make the contents unequal.
    return width_ == other.width_ && paragraphs_ == other.paragraphs_;
}

const Paragraph& TextContent::GetParagraph(uint32_t index) const {
    // A function-local static, so the returned reference stays valid after the call.
    static const Paragraph kEmpty(ParagraphFormat(), EmptyCharacterStyle);
    return index < paragraphs_.size() ? *paragraphs_[index] : kEmpty;
}

uint32_t TextContent::GetLength() const {
    if (paragraphs_.empty()) return 0;
    // One separator position between each pair of neighbours. For example, "ab", "" and "c" give 2
    // + 2 + 0 + 1 = 5.
    uint32_t length = GetParagraphCount() - 1;
    for (const ParagraphPtr& paragraph : paragraphs_) length += paragraph->GetLength();
    return length;
}

std::u32string TextContent::GetPlainText() const {
    std::u32string text;
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        if (i > 0) text.push_back(U'\n');
        text += paragraphs_[i]->GetText();
    }
    return text;
}

std::string TextContent::GetPlainTextUtf8() const { return Utf32ToUtf8(GetPlainText()); }

StyledString TextContent::GetStyledText(uint32_t first, uint32_t count) const {
    ClampParagraphRange(first, count);
    std::vector<StyledString> parts;
    parts.reserve(count);
    // After clamping, every index in first .. first + count - 1 names an existing paragraph.
    for (uint32_t i = first; i < first + count; ++i) parts.emplace_back(*paragraphs_[i]);
    const StyledString separator(U"\n", CharacterStyleContainer());
    return separator.Join(parts);
}

const CharacterStyleContainer* TextContent::GetStyleAt(uint32_t position) const {
    if (paragraphs_.empty()) return &EmptyCharacterStyle;
    const ParagraphLocation location = Locate(position);
    // The offset equals the paragraph's length when the position is on its break or at the
    // content's end.
    return paragraphs_[location.index]->GetStyleAt(position - location.start);
}

std::optional<CharacterStyleContainer> TextContent::GetInsertionStyle(uint32_t position) const {
    if (paragraphs_.empty()) return std::nullopt;
    // In content with no characters, the first paragraph's default style is used, which an empty
    // insert may have set.
    if (GetLength() == 0) return paragraphs_.front()->GetDefaultStyle();
    if (position == 0) return *GetStyleAt(0);
    // At a paragraph's start, text continues that paragraph's first character. Elsewhere it takes
    // the character before it, so with "ab\ncd" position 3 reads 'c' and position 2 reads 'b'.
    if (Locate(position).start == position) return *GetStyleAt(position);
    return *GetStyleAt(position - 1);
}

CharacterStyleContainer TextContent::InsertionStyleOrDefault(uint32_t position) const {
    return GetInsertionStyle(position).value_or(CharacterStyleContainer());
}

ParagraphLocation TextContent::Locate(uint32_t position, bool trailing) const {
    if (paragraphs_.empty()) return {};
    // The clamp makes the loop always return: the last paragraph's end is one past the length.
    const uint32_t clamped = std::min(position, GetLength());
    uint32_t start = 0;
    for (uint32_t k = 0; k < paragraphs_.size(); ++k) {
        const uint32_t end = start + paragraphs_[k]->GetLength() + 1;
        // With "ab" and "cd", position 2 gives {2, 0, 0}, position 3 gives {3, 1, 3}, and with
        // trailing set position 3 gives paragraph 0.
        if (end > clamped || (trailing && end == clamped)) return {.position = clamped, .index = k, .start = start};
        start = end;
    }
    // Not reached: the last paragraph's end lies past the content's length.
    return {.position = clamped, .index = GetParagraphCount() - 1, .start = start};
}

ParagraphFormat TextContent::FormatOf(uint32_t index) const {
    if (paragraphs_.empty()) return ParagraphFormat();
    // The index is clamped to the last paragraph, so no index reads out of range.
    return paragraphs_[std::min<std::size_t>(index, paragraphs_.size() - 1)]->GetFormat();
}

ParagraphAlignment TextContent::GetAlignment(uint32_t index) const { return FormatOf(index).alignment; }
int32_t TextContent::GetIndentLevel(uint32_t index) const { return FormatOf(index).indentLevel; }
int32_t TextContent::GetListKind(uint32_t index) const { return FormatOf(index).listKind; }

void TextContent::ClampParagraphRange(uint32_t& first, uint32_t& count) const {
    first = std::min(first, GetParagraphCount());
    // Since first is at most the count, this never wraps. For example, with 3 paragraphs, first 5
    // and count 2 become 3 and 0.
    count = std::min(count, GetParagraphCount() - first);
}

// Allows the index one past the last paragraph.
void TextContent::ClampParagraphIndex(uint32_t& index) const { index = std::min(index, GetParagraphCount()); }

void TextContent::ApplyUrlStyles() {
    CharacterStyleContainer link;
    link.SetUrl(true);
    for (const TextRange& range : urlRanges_) ApplyStyle(range.start, range.length, link, false);
}

ParagraphRange TextContent::Insert(uint32_t position, const StyledString& text) {
    // Empty text changes no characters. It only gives an empty paragraph the text's default style,
    // so later typing there picks that style up.
    if (text.GetLength() == 0) {
        // Nothing to insert into: the range is empty rather than naming a paragraph that does not exist.
        if (paragraphs_.empty()) return {};
        const uint32_t k = Locate(position).index;
        if (paragraphs_[k]->GetLength() == 0) {
            paragraphs_[k] = MakeParagraph(Paragraph(paragraphs_[k]->GetFormat(), text.GetDefaultStyle()));
        }
        return {.first = k, .count = 1};
    }
    // Content without paragraphs gets one empty paragraph to receive the text.
    if (paragraphs_.empty()) paragraphs_.push_back(MakeParagraph(Paragraph(ParagraphFormat(), EmptyCharacterStyle)));
    const ParagraphLocation location = Locate(position);
    const uint32_t k = location.index;
    const Paragraph& old = *paragraphs_[k];
    const bool breaksLines = std::any_of(text.GetText().begin(), text.GetText().end(), IsLineBreak);
    // Text without breaks stays inside one paragraph and is inserted into a copy of it.
    if (!breaksLines) {
        Paragraph changed = old;
        changed.Insert(position - location.start, text);
        paragraphs_[k] = MakeParagraph(std::move(changed));
        return {.first = k, .count = 1};
    }
    // With breaks, the old paragraph and the inserted text are joined and cut again. For example,
    // "X\nY" inserted at 2 in "abcd" gives "abX" and "Ycd", range {k, 2}.
    StyledString joined = old;
    joined.Insert(position - location.start, text);
    std::vector<StyledString> lines;
    SplitLines(joined, lines);
    const ParagraphFormat format = old.GetFormat();
    std::vector<ParagraphPtr> replacements;
    replacements.reserve(lines.size());
    // Every resulting paragraph, the first included, takes the old paragraph's format.
    for (StyledString& line : lines) replacements.push_back(MakeParagraph(Paragraph(std::move(line), format)));
    paragraphs_.erase(paragraphs_.begin() + k);
    paragraphs_.insert(paragraphs_.begin() + k, replacements.begin(), replacements.end());
    return {.first = k, .count = static_cast<uint32_t>(replacements.size())};
}

ParagraphRange TextContent::InsertText(uint32_t position, std::u32string text) {
    // The style is read before the text goes in, from the content as it stands.
    return Insert(position, StyledString(std::move(text), InsertionStyleOrDefault(position)));
}

ParagraphRange TextContent::InsertUtf8(uint32_t position, std::string_view text) {
    return InsertText(position, Utf8ToUtf32(text));
}

ParagraphRange TextContent::InsertUtf8(uint32_t position, std::string_view text, const CharacterStyleContainer& style) {
    return Insert(position, StyledString(Utf8ToUtf32(text), style));
}

ParagraphRange TextContent::InsertContent(uint32_t position, const TextContent& other) {
    // The other content arrives as one styled string joined with line feeds, so its paragraph
    // formats are dropped and the new paragraphs take the format of the target paragraph.
    return Insert(position, other.GetStyledText(0, other.GetParagraphCount()));
}

ParagraphRange TextContent::Erase(uint32_t position, uint32_t length) {
    if (length == 0 || paragraphs_.empty()) return {};
    const ParagraphLocation location = Locate(position);
    const uint32_t k = location.index;
    const uint32_t local = position - location.start;
    // Summed in 64 bits: a length reaching past the end must not wrap round to a small position.
    const uint64_t localEnd = static_cast<uint64_t>(local) + length;
    // The erased span ends inside paragraph k or at its end, and its break is untouched. For
    // example, erasing (1, 2) from "abc", "de" gives "a", "de".
    if (localEnd <= paragraphs_[k]->GetLength()) {
        Paragraph changed = *paragraphs_[k];
        changed.Erase(local, length);
        paragraphs_[k] = MakeParagraph(std::move(changed));
        return {.first = k, .count = 1};
    }
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(position) + length, GetLength());
    // Paragraph g holds the end of the erased span. For example, erasing (2, 3) from "abc", "de"
    // gives end 5 and g = 1.
    const uint32_t g = Locate(static_cast<uint32_t>(end)).index;
    // Joining k..g puts the erased span at the same local offset, since the joined text starts at
    // paragraph k's start. In the example, "abc\nde" minus 3 characters at offset 2 becomes "abe".
    StyledString joined = GetStyledText(k, g - k + 1);
    joined.Erase(local, length);
    std::vector<StyledString> lines;
    SplitLines(joined, lines);
    // Only the first part is kept, and the merged paragraph takes paragraph k's format.
    ParagraphPtr merged = MakeParagraph(Paragraph(std::move(lines.front()), paragraphs_[k]->GetFormat()));
    paragraphs_.erase(paragraphs_.begin() + k, paragraphs_.begin() + g + 1);
    paragraphs_.insert(paragraphs_.begin() + k, std::move(merged));
    return {.first = k, .count = 1};
}

ParagraphRange TextContent::Replace(uint32_t position, uint32_t length, const StyledString& text) {
    // Erasing starts at position, so after it position still marks the same place for the
    // insertion. Only the insertion's range is returned.
    Erase(position, length);
    return Insert(position, text);
}

ParagraphRange TextContent::Replace(uint32_t position, uint32_t length, std::u32string text) {
    const StyledString styled(std::move(text), InsertionStyleOrDefault(position));
    return Replace(position, length, styled);
}

ParagraphRange TextContent::ReplaceUtf8(uint32_t position, uint32_t length, std::string_view text) {
    return Replace(position, length, Utf8ToUtf32(text));
}

ParagraphRange TextContent::ReplaceUtf8(uint32_t position, uint32_t length, std::string_view text,
                                        const CharacterStyleContainer& style) {
    return Replace(position, length, StyledString(Utf8ToUtf32(text), style));
}

ParagraphRange TextContent::ApplyStyle(uint32_t position, uint32_t length, const CharacterStyleContainer& style,
                                       bool replace) {
    if (paragraphs_.empty()) return {};
    const ParagraphLocation location = Locate(position);
    ParagraphRange result{.first = location.index, .count = 0};
    // Local is the offset inside paragraph g, and remaining counts the characters still to style,
    // breaks included.
    uint64_t local = position - location.start;
    uint64_t remaining = length;
    for (uint32_t g = location.index; g < paragraphs_.size(); ++g) {
        const uint64_t h = paragraphs_[g]->GetLength();
        Paragraph changed = *paragraphs_[g];
        const auto count = static_cast<uint32_t>(std::min(remaining, h));
        // Only paragraphs whose style actually changed are replaced; the rest stay shared, and the
        // range extends to the last changed one.
        if (changed.ApplyStyle(static_cast<uint32_t>(local), count, style, replace)) {
            paragraphs_[g] = MakeParagraph(std::move(changed));
            result.count = g - location.index + 1;
        }
        // The range goes on past this paragraph's text and its break.
        if (local > h || h - local + 1 >= remaining) break;
        remaining -= h - local + 1;
        local = 0;
    }
    return result;
}

template <class Change>
ParagraphRange TextContent::ChangeFormats(uint32_t first, uint32_t count, Change change) {
    ClampParagraphRange(first, count);
    // After clamping, first + count never exceeds the paragraph count.
    for (uint32_t i = first; i < first + count; ++i) {
        Paragraph changed = *paragraphs_[i];
        change(changed);
        // Each paragraph in the range is replaced, even when the change left its format as it was.
        paragraphs_[i] = MakeParagraph(std::move(changed));
    }
    return {.first = first, .count = count};
}

ParagraphRange TextContent::SetAlignment(uint32_t first, uint32_t count, ParagraphAlignment alignment) {
    return ChangeFormats(first, count, [alignment](Paragraph& p) { p.SetAlignment(alignment); });
}

ParagraphRange TextContent::SetIndentLevel(uint32_t first, uint32_t count, int32_t level) {
    return ChangeFormats(first, count, [level](Paragraph& p) { p.SetIndentLevel(level); });
}

ParagraphRange TextContent::SetListKind(uint32_t first, uint32_t count, int32_t kind) {
    return ChangeFormats(first, count, [kind](Paragraph& p) { p.SetListKind(kind); });
}

ParagraphRange TextContent::ToggleBullets(uint32_t first, uint32_t count) {
    return ChangeFormats(first, count, [](Paragraph& p) {
        // Only a kind equal to kBullet counts as a bullet, so any other list kind is switched to a
        // bullet. Because it is not kNoList, that switch adds no indent level.
        const bool bullet = p.GetListKind() == ParagraphFormat::kBullet;
        p.SetListKind(bullet ? ParagraphFormat::kNoList : ParagraphFormat::kBullet);
    });
}

void TextContent::ChangeIndentLevel(uint32_t first, uint32_t count, int32_t delta) {
    ChangeFormats(first, count, [delta](Paragraph& p) {
        ParagraphFormat format = p.GetFormat();
        // The saturating, normalising step comes from ParagraphFormat, and SetFormat then stores
        // the result unchanged.
        format.ChangeIndentLevel(delta);
        p.SetFormat(format);
    });
}

}  // namespace talvo::text
