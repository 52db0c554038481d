#pragma once
// How a paragraph is aligned, how far it is indented and whether it is a list item.

#include <cstdint>

namespace talvo {

enum class ParagraphAlignment : int32_t { Left = 0, Center = 1, Right = 2, Justify = 3 };

class ParagraphFormat {
public:
    static constexpr int32_t kNoList = 0;
    static constexpr int32_t kBullet = 1;

    ParagraphFormat() = default;
    // Stored unchanged, without normalising the indent level.
    ParagraphFormat(ParagraphAlignment alignment, int32_t indentLevel, int32_t listKind)
        : alignment(alignment), indentLevel(indentLevel), listKind(listKind) {}

    // The setters store the normalised indent level (see NormalizeIndentLevel).
    void SetAlignment(ParagraphAlignment value);
    void SetIndentLevel(int32_t level);
    void ChangeIndentLevel(int32_t delta);
    // Turning a bullet on indents one more level, turning it off takes that level back.
    void SetListKind(int32_t kind);

    // Never below 0; a list item at least 1; centered and right-aligned paragraphs are not
    // indented beyond their bullet.
    int32_t NormalizeIndentLevel(int32_t level) const;

    bool operator==(const ParagraphFormat&) const = default;

    ParagraphAlignment alignment = ParagraphAlignment::Left;
    int32_t indentLevel = 0;
    int32_t listKind = kNoList;  // any nonzero kind counts as a list
};

}  // namespace talvo
