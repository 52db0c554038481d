#pragma once
// A std::vector allocator that leaves new elements default-initialised, so plain data is not
// cleared: for tables and buffers that are written before they are read, where clearing them
// first would only cost a pass over memory. `Memory` names where the bytes come from: a type with
// static `void* Allocate(std::size_t bytes)` and `void Free(void* block, std::size_t bytes) noexcept`.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace talvo {

template <class T, class Memory>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U, Memory>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U, Memory>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(Memory::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Memory::Free(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace talvo
