/*
 * Keeps one pool count per StyleRef: constructing or copying acquires an entry from StylePool, and
 * destruction releases it.
 */
#include "text/styles/StyleRef.h"

#include "text/styles/StylePool.h"

namespace talvo {

StyleRef::StyleRef(const CharacterStyleContainer& style) : style_(StylePool::Get().Acquire(style)) {}

StyleRef::StyleRef(const StyleRef& other) : style_(StylePool::Get().Acquire(*other.style_)) {}

StyleRef& StyleRef::operator=(const StyleRef& other) {
    // Without this check, releasing the last count would erase the entry before it is copied from.
    if (this != &other) {
        StylePool::Get().Release(style_);
        style_ = StylePool::Get().Acquire(*other.style_);
    }
    return *this;
}

StyleRef::~StyleRef() { StylePool::Get().Release(style_); }

}  // namespace talvo
