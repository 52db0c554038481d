#include "text/styles/StylePool.h"

#include <cmath>

#include "foundation/log/Log.h"

namespace talvo {
namespace {

// A set NaN size compares unequal even to itself, so it could never be found again: every
// acquisition would add an entry. It is pooled as an unset size (the character takes its size
// from the styles it is merged with).
bool HasNanSize(const CharacterStyleContainer& style) {
    return style.IsSet(StyleAttribute::FontSize) && std::isnan(style.GetFontSize());
}

const CharacterStyleContainer& Normalized(const CharacterStyleContainer& style, CharacterStyleContainer& storage) {
    if (!HasNanSize(style)) return style;
    storage = style;
    storage.SetFontSize(DefaultCharacterStyle.GetFontSize());
    storage.Unset(StyleAttribute::FontSize);
    return storage;
}

}  // namespace

StylePool& StylePool::Get() {
    static StylePool pool;
    return pool;
}

const CharacterStyleContainer* StylePool::Acquire(const CharacterStyleContainer& style) {
    if (HasNanSize(style)) log::Warn("StylePool::Acquire: a NaN font size is pooled as an unset size");
    CharacterStyleContainer storage;
    const CharacterStyleContainer& key = Normalized(style, storage);
    std::lock_guard lock(mutex_);
    auto [entry, inserted] = entries_.try_emplace(key, 0);
    ++entry->second;
    return &entry->first;
}

const CharacterStyleContainer* StylePool::Acquire(uint32_t color, const text::FontFaceId& font, float fontSize,
                                                  bool underline, bool url) {
    return Acquire(CharacterStyleContainer(color, font, fontSize, underline, url));
}

void StylePool::Release(const CharacterStyleContainer* style) {
    if (style == nullptr) return;
    CharacterStyleContainer storage;
    const CharacterStyleContainer& key = Normalized(*style, storage);
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(key);
    if (entry == entries_.end()) return;
    if (--entry->second <= 0) entries_.erase(entry);
}

std::size_t StylePool::GetSize() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

int32_t StylePool::GetCount(const CharacterStyleContainer& style) const {
    CharacterStyleContainer storage;
    const CharacterStyleContainer& key = Normalized(style, storage);
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(key);
    return entry == entries_.end() ? 0 : entry->second;
}

}  // namespace talvo
