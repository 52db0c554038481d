/*
 * Implements StyledString as UTF-32 text with a parallel vector holding one StyleRef per
 * character, plus a default style that matters while the text is empty. Constructors either copy
 * one reference into every slot or fit a caller's list through MatchStylesToText, so the two
 * vectors start equal in length. Insert, Erase and Replace edit text_ and styles_ at the same
 * positions to keep that pairing. Replace goes through Erase and Insert, so it inherits Erase's
 * update of the default style. ApplyStyle is a thin wrapper over ModifyStyles, which swaps in a
 * new reference only where the edit changed a style.
 */
#include "text/strings/StyledString.h"

#include <algorithm>

#include "foundation/log/Log.h"
#include "text/unicode/Utf32.h"

namespace talvo {

StyledString::StyledString(std::u32string text, const CharacterStyleContainer& style) : text_(std::move(text)) {
    if (text_.empty()) {
        defaultStyle_ = style;
        return;
    }
    // The reference is built once and then copied into every character's slot.
    const StyleRef ref(style);
    styles_.assign(text_.size(), ref);
}

StyledString::StyledString(std::u32string text, const std::vector<StyleRef>& styles) : text_(std::move(text)) {
    // Empty text with an empty list falls through and keeps the default-constructed default style.
    if (text_.empty() && !styles.empty()) {
        defaultStyle_ = *styles.front();
        return;
    }
    styles_ = styles;
    MatchStylesToText();
}

StyledString::StyledString(std::u32string text, const std::vector<CharacterStyleContainer>& styles)
    : text_(std::move(text)) {
    if (text_.empty() && !styles.empty()) {
        defaultStyle_ = styles.front();
        return;
    }
    styles_.reserve(styles.size());
    for (const CharacterStyleContainer& style : styles) styles_.emplace_back(style);
    MatchStylesToText();
}

void StyledString::MatchStylesToText() {
    if (styles_.size() == text_.size()) return;
    log::Error("StyledString::StyledString: %d styles for %d characters", styles_.size(), text_.size());
    if (styles_.size() > text_.size()) {
        styles_.erase(styles_.begin() + static_cast<std::ptrdiff_t>(text_.size()), styles_.end());
        return;
    }
    // For example, 5 characters with 3 styles give characters 4 and 5 the third style; with no
    // styles at all, EmptyCharacterStyle fills every slot.
    const StyleRef fill = styles_.empty() ? StyleRef(EmptyCharacterStyle) : styles_.back();
    styles_.resize(text_.size(), fill);
}

StyledString& StyledString::operator=(const StyledString& other) {
    if (this != &other) {
        text_ = other.text_;
        styles_ = other.styles_;
        defaultStyle_ = other.defaultStyle_;
    }
    return *this;
}

StyledString StyledString::FromUtf8(std::string_view text, const CharacterStyleContainer& style) {
    return StyledString(text::Utf8ToUtf32(text), style);
}

StyledString StyledString::FromUtf8(std::string_view text, const std::vector<CharacterStyleContainer>& styles) {
    return StyledString(text::Utf8ToUtf32(text), styles);
}

std::string StyledString::ToUtf8() const { return text::Utf32ToUtf8(text_); }

std::vector<CharacterStyleContainer> StyledString::GetStyles() const {
    std::vector<CharacterStyleContainer> styles;
    styles.reserve(styles_.size());
    for (const StyleRef& ref : styles_) styles.push_back(*ref);
    return styles;
}

std::vector<StyleRef> StyledString::GetStyleRefs(uint32_t start, uint32_t count) const {
    if (styles_.empty()) return {StyleRef(defaultStyle_)};
    // A start past the end is clamped to the last character: start 10 on a 4-character string
    // gives index 3.
    if (count == 0) return {styles_[std::min<std::size_t>(start, styles_.size() - 1)]};
    // Kept inside the string, whatever the caller passed.
    const std::size_t first = std::min<std::size_t>(start, styles_.size());
    const std::size_t last = std::min<std::size_t>(first + count, styles_.size());
    return std::vector<StyleRef>(styles_.begin() + first, styles_.begin() + last);
}

std::vector<StyleRun> StyledString::GetStyleRuns() const {
    std::vector<StyleRun> runs;
    CharacterStyleContainer current = defaultStyle_;
    uint32_t runStart = 0;
    // For styles A A B the runs are {2, A} and {1, B}; an empty string skips the loop and yields
    // one run of length 0.
    for (uint32_t i = 0; i < GetLength(); ++i) {
        const CharacterStyleContainer& style = *styles_[i];
        if (i == 0 || style != current) {
            if (i != 0) runs.push_back(StyleRun{.length = i - runStart, .style = current});
            runStart = i;
            current = style;
        }
    }
    runs.push_back(StyleRun{.length = GetLength() - runStart, .style = current});
    return runs;
}

void StyledString::ClampRange(uint32_t& start, uint32_t& count) const {
    start = std::min(start, GetLength());
    // The subtraction cannot wrap because start is already clamped: length 5 with start 7 and
    // count 3 becomes start 5 and count 0.
    count = std::min(count, GetLength() - start);
}

void StyledString::ClampPosition(uint32_t& position) const { position = std::min(position, GetLength()); }

bool StyledString::operator==(const StyledString& other) const {
    return text_ == other.text_ && styles_ == other.styles_ && defaultStyle_ == other.defaultStyle_;
}

void StyledString::Insert(uint32_t position, const StyledString& other) {
    if (text_.empty() && other.text_.empty()) {
        defaultStyle_ = other.defaultStyle_;
        return;
    }
    // The source and destination vectors would be the same, so a copy is inserted instead.
    if (&other == this) {
        const StyledString copy = other;
        Insert(position, copy);
        return;
    }
    ClampPosition(position);
    text_.insert(position, other.text_);
    styles_.insert(styles_.begin() + position, other.styles_.begin(), other.styles_.end());
}

void StyledString::Erase(uint32_t start, uint32_t count) {
    // This happens before clamping; GetStyleAt clamps on its own, so a start past the end takes
    // the last character's style.
    if (!text_.empty()) defaultStyle_ = *GetStyleAt(start);
    ClampRange(start, count);
    // Nothing is removed, but the default style may already have changed above.
    if (count == 0) return;
    text_.erase(start, count);
    styles_.erase(styles_.begin() + start, styles_.begin() + start + count);
}

void StyledString::Replace(uint32_t start, uint32_t count, const StyledString& other) {
    ClampRange(start, count);
    // Skipping Erase for an empty range leaves the default style untouched; skipping Insert for
    // empty `other` keeps its default style from being adopted.
    if (count != 0) Erase(start, count);
    if (!other.text_.empty()) Insert(start, other);
}

StyledString StyledString::Substring(uint32_t start, uint32_t count) const {
    ClampRange(start, count);
    // With count 0, GetStyleRefs returns the style at `start`, and the empty text takes it as its
    // default style. So Substring(2, 0) on "abcd" carries the style of 'c'.
    return StyledString(text_.substr(start, count), GetStyleRefs(start, count));
}

StyledString StyledString::Join(const std::vector<StyledString>& parts) const {
    StyledString result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            // GetStyleAt clamps the index, so a separator longer than the previous part takes that
            // part's last style.
            const CharacterStyleContainer* style = parts[i - 1].GetStyleAt(GetLength() - 1);
            result.Insert(result.GetLength(), StyledString(text_, *style));
        }
        result.Insert(result.GetLength(), parts[i]);
    }
    return result;
}

bool StyledString::ModifyStyles(uint32_t start, uint32_t length,
                                const std::function<void(CharacterStyleContainer&)>& modify) {
    ClampRange(start, length);
    bool changed = false;
    // An empty clamped range edits only the default style.
    if (length == 0) {
        CharacterStyleContainer style = defaultStyle_;
        modify(style);
        if (style != defaultStyle_) {
            defaultStyle_ = style;
            changed = true;
        }
        return changed;
    }
    for (uint32_t i = start; i < start + length; ++i) {
        CharacterStyleContainer style = *styles_[i];
        modify(style);
        if (style != *styles_[i]) {
            // Only changed characters get a new reference; the others keep theirs.
            styles_[i] = StyleRef(style);
            changed = true;
        }
    }
    return changed;
}

bool StyledString::ApplyStyle(uint32_t start, uint32_t length, const CharacterStyleContainer& style, bool replace) {
    return ModifyStyles(start, length, [&style, replace](CharacterStyleContainer& old) {
        old = replace ? style : style.MergedWith(old);
    });
}

}  // namespace talvo
