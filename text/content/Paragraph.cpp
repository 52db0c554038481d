/*
 * Paragraph operations built on StyledString: insertion with one style, a scan for underlined or
 * linked characters, and a labelled UTF-8 dump.
 */
#include "text/content/Paragraph.h"

namespace talvo {

void Paragraph::InsertText(uint32_t position, std::u32string text, const CharacterStyleContainer& style) {
    Insert(position, StyledString(std::move(text), style));
}

bool Paragraph::HasUnderlinedText() const {
    // Checks each character in turn and stops at the first underlined or linked one, so an empty
    // paragraph gives false.
    for (uint32_t i = 0; i < GetLength(); ++i) {
        const CharacterStyleContainer* style = GetStyleAt(i);
        if (style->GetUrl() || style->GetUnderline()) return true;
    }
    return false;
}

std::string Paragraph::ToString() const { return "Paragraph text: " + ToUtf8(); }

}  // namespace talvo
