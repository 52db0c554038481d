#pragma once
// A run of UTF-32 text in which every character has its own pooled character style, plus a
// default style: the style an empty string stands for and the one text typed into it would take.
// Positions and lengths count code points; positions beyond the text are clamped.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/styles/CharacterStyleContainer.h"
#include "text/styles/StyleRef.h"

namespace talvo {

struct StyleRun {
    uint32_t length = 0;
    CharacterStyleContainer style;
};

class StyledString {
public:
    StyledString() = default;
    explicit StyledString(const CharacterStyleContainer& defaultStyle) : defaultStyle_(defaultStyle) {}
    // Every character takes `style`; the empty text takes it as its default style instead.
    StyledString(std::u32string text, const CharacterStyleContainer& style);
    // One style per character. The empty text with a non-empty list takes the first style as its
    // default style and keeps no references. A list of the wrong length is logged and fitted.
    StyledString(std::u32string text, const std::vector<StyleRef>& styles);
    StyledString(std::u32string text, const std::vector<CharacterStyleContainer>& styles);
    StyledString(const StyledString&) = default;
    StyledString(StyledString&&) noexcept = default;
    StyledString& operator=(const StyledString& other);
    StyledString& operator=(StyledString&&) noexcept = default;
    virtual ~StyledString() = default;

    static StyledString FromUtf8(std::string_view text, const CharacterStyleContainer& style);
    static StyledString FromUtf8(std::string_view text, const std::vector<CharacterStyleContainer>& styles);

    uint32_t GetLength() const { return static_cast<uint32_t>(text_.size()); }
    const std::u32string& GetText() const { return text_; }
    std::string ToUtf8() const;
    // The style of character `index` (of the last character past the end); the default style of
    // an empty string.
    const CharacterStyleContainer* GetStyleAt(uint32_t index) const {
        if (styles_.empty()) return &defaultStyle_;
        return &styles_[index < styles_.size() ? index : styles_.size() - 1].Get();
    }
    const CharacterStyleContainer& GetDefaultStyle() const { return defaultStyle_; }
    // The characters' own style references, one per character (none for an empty string): for
    // walks over every character that GetStyleAt would slow.
    std::span<const StyleRef> StyleTable() const { return styles_; }
    std::vector<CharacterStyleContainer> GetStyles() const;
    // References of characters start .. start + count - 1 (the caller keeps the range inside the
    // string); for a count of 0 the style at `start`; for an empty string the default style.
    std::vector<StyleRef> GetStyleRefs(uint32_t start, uint32_t count) const;
    // Runs of neighbouring characters with equal styles; an empty string gives one run of length 0
    // with its default style.
    std::vector<StyleRun> GetStyleRuns() const;

    void ClampRange(uint32_t& start, uint32_t& count) const;
    void ClampPosition(uint32_t& position) const;

    bool operator==(const StyledString& other) const;
    bool operator!=(const StyledString& other) const { return !(*this == other); }

    void Insert(uint32_t position, const StyledString& other);
    // The default style first becomes the style at `start`, so an emptied string keeps the look
    // of what it held.
    void Erase(uint32_t start, uint32_t count);
    void Replace(uint32_t start, uint32_t count, const StyledString& other);
    StyledString Substring(uint32_t start, uint32_t count) const;
    // The parts joined with this string's text between them; each separator takes the previous
    // part's style at index (separator length - 1).
    StyledString Join(const std::vector<StyledString>& parts) const;

    // Applies `modify` to a copy of each style in the range (to the default style when the
    // clamped range is empty) and keeps the results that differ; true when anything changed.
    bool ModifyStyles(uint32_t start, uint32_t length, const std::function<void(CharacterStyleContainer&)>& modify);
    // `replace`: the characters take `style` exactly; otherwise the attributes `style` sets are
    // imposed and the rest keep the characters' own values and flags.
    bool ApplyStyle(uint32_t start, uint32_t length, const CharacterStyleContainer& style, bool replace);

private:
    // One style per character, whatever the caller passed: extra styles are dropped, missing ones
    // repeat the last (logged, since callers always pass matching lengths).
    void MatchStylesToText();

    std::u32string text_;
    std::vector<StyleRef> styles_;
    CharacterStyleContainer defaultStyle_;
};

}  // namespace talvo
