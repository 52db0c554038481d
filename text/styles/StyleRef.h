#pragma once
// A counted reference to a pooled character style: holding it keeps one count on the pool entry.

#include <utility>

#include "text/styles/CharacterStyleContainer.h"

namespace talvo {

class StyleRef {
public:
    explicit StyleRef(const CharacterStyleContainer& style);
    StyleRef(const StyleRef& other);
    StyleRef& operator=(const StyleRef& other);
    // Moving hands the count over without touching the pool; a moved-from reference may only be
    // assigned to or destroyed.
    StyleRef(StyleRef&& other) noexcept : style_(other.style_) { other.style_ = nullptr; }
    StyleRef& operator=(StyleRef&& other) noexcept {
        std::swap(style_, other.style_);
        return *this;
    }
    ~StyleRef();

    const CharacterStyleContainer& Get() const { return *style_; }
    const CharacterStyleContainer& operator*() const { return *style_; }
    const CharacterStyleContainer* operator->() const { return style_; }

    // By value, not by address.
    bool operator==(const StyleRef& other) const { return *style_ == *other.style_; }
    bool operator!=(const StyleRef& other) const { return !(*this == other); }

private:
    const CharacterStyleContainer* style_;
};

}  // namespace talvo
