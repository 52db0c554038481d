/*
 * Implements the rules that keep a paragraph's indent level consistent with its alignment and list
 * kind. Every setter passes the wanted level through NormalizeIndentLevel, so a changed alignment
 * or list kind can also move the stored level.
 */
#include "text/content/ParagraphFormat.h"

#include <algorithm>
#include <limits>

namespace talvo {

int32_t ParagraphFormat::NormalizeIndentLevel(int32_t level) const {
    if (level < 0) return 0;
    if (level == 0 && listKind != kNoList) return 1;
    const bool indentable = alignment == ParagraphAlignment::Left || alignment == ParagraphAlignment::Justify;
    // For example, a centered bullet paragraph asked for level 3 gets 1, and a right-aligned plain
    // one gets 0.
    if (!indentable) return listKind != kNoList ? 1 : 0;
    return level;
}

void ParagraphFormat::SetAlignment(ParagraphAlignment value) {
    alignment = value;
    indentLevel = NormalizeIndentLevel(indentLevel);
}

void ParagraphFormat::SetIndentLevel(int32_t level) { indentLevel = NormalizeIndentLevel(level); }

void ParagraphFormat::ChangeIndentLevel(int32_t delta) {
    // Saturating: a stored level near the int32 limits must not overflow.
    const int64_t level = static_cast<int64_t>(indentLevel) + delta;
    const int64_t limited = std::min<int64_t>(std::max<int64_t>(level, std::numeric_limits<int32_t>::min()),
                                              std::numeric_limits<int32_t>::max());
    SetIndentLevel(static_cast<int32_t>(limited));
}

void ParagraphFormat::SetListKind(int32_t kind) {
    int32_t level = indentLevel;
    // The limit checks keep the one-level step from overflowing. For example, a left-aligned
    // paragraph at level 2 becomes 3 when a bullet is turned on and 2 again when it is turned off.
    if (kind == kNoList && listKind != kNoList && level > std::numeric_limits<int32_t>::min()) --level;
    if (kind == kBullet && listKind == kNoList && level < std::numeric_limits<int32_t>::max()) ++level;
    // The new kind is stored before normalising so that it is the kind the rules see.
    listKind = kind;
    indentLevel = NormalizeIndentLevel(level);
}

}  // namespace talvo
