#pragma once
// The process-wide pool of character styles: one copy of every distinct style value with a
// reference count, so that characters with equal styles share one pooled object. Usable from any
// thread; every operation holds the pool's lock.

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "text/fonts/FontFaceId.h"
#include "text/styles/CharacterStyleContainer.h"

namespace talvo {

class StylePool {
public:
    // Created on first use, destroyed at exit.
    static StylePool& Get();

    // Interns the value and counts one reference; the pooled copy keeps its address until its last
    // reference is released. A set NaN font size, which would never find its own entry, is pooled
    // as an unset size.
    const CharacterStyleContainer* Acquire(const CharacterStyleContainer& style);
    const CharacterStyleContainer* Acquire(uint32_t color, const text::FontFaceId& font, float fontSize,
                                           bool underline, bool url);
    // Drops one reference of the entry equal to `style`; the entry goes with its last reference.
    // A style with no entry is ignored.
    void Release(const CharacterStyleContainer* style);

    // The number of distinct pooled styles.
    std::size_t GetSize() const;
    // The references counted on the entry equal to `style`; 0 when there is none.
    int32_t GetCount(const CharacterStyleContainer& style) const;

private:
    StylePool() = default;

    mutable std::mutex mutex_;
    std::unordered_map<CharacterStyleContainer, int32_t, CharacterStyleContainer::Hasher> entries_;
};

}  // namespace talvo
