#pragma once
// One line-break-free piece of text: a styled string and its paragraph format. Paragraphs are
// shared between contents and layouts through SharedPtr and never modified once shared.

#include <string>
#include <string_view>
#include <vector>

#include "text/content/ParagraphFormat.h"
#include "text/strings/StyledString.h"

namespace talvo {

class Paragraph : public StyledString {
public:
    Paragraph(const StyledString& text, const ParagraphFormat& format) : StyledString(text), format_(format) {}
    Paragraph(StyledString&& text, const ParagraphFormat& format) : StyledString(std::move(text)), format_(format) {}
    // Empty text with that default style.
    Paragraph(const ParagraphFormat& format, const CharacterStyleContainer& defaultStyle)
        : StyledString(defaultStyle), format_(format) {}
    Paragraph(std::string_view utf8, const ParagraphFormat& format, const CharacterStyleContainer& style)
        : StyledString(FromUtf8(utf8, style)), format_(format) {}
    Paragraph(std::string_view utf8, const ParagraphFormat& format, const std::vector<CharacterStyleContainer>& styles)
        : StyledString(FromUtf8(utf8, styles)), format_(format) {}

    // Inserts `text` with one style.
    void InsertText(uint32_t position, std::u32string text, const CharacterStyleContainer& style);

    const ParagraphFormat& GetFormat() const { return format_; }
    // Replaced unchanged, without normalising the indent level.
    void SetFormat(const ParagraphFormat& format) { format_ = format; }
    ParagraphAlignment GetAlignment() const { return format_.alignment; }
    int32_t GetIndentLevel() const { return format_.indentLevel; }
    int32_t GetListKind() const { return format_.listKind; }
    void SetAlignment(ParagraphAlignment alignment) { format_.SetAlignment(alignment); }
    void SetIndentLevel(int32_t level) { format_.SetIndentLevel(level); }
    void SetListKind(int32_t kind) { format_.SetListKind(kind); }

    // True when any character is underlined or part of a link (values as stored, whatever the
    // flags): the layout then needs underline geometry.
    bool HasUnderlinedText() const;
    // "Paragraph text: " and the text in UTF-8.
    std::string ToString() const;

    bool operator==(const Paragraph& other) const {
        return format_ == other.format_ && static_cast<const StyledString&>(*this) == other;
    }
    bool operator!=(const Paragraph& other) const { return !(*this == other); }

private:
    ParagraphFormat format_;
};

}  // namespace talvo
