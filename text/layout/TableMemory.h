#pragma once
// Memory for the run and glyph tables of shaped paragraphs. Each paragraph's tables are large
// blocks (tens of bytes a character) that live as long as its view; laying out a long text asks
// the heap for hundreds of them, and a relayout or the next layout of the same text frees and asks
// again. A thread keeps the large blocks it frees, up to a cap, and hands them out again: warm,
// already mapped memory instead of a search of the heap and fresh pages.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace talvo::text {

// Blocks below this size come from the heap directly.
inline constexpr std::size_t kRecycledTableMinBytes = 64 * 1024;
// What one thread keeps at most.
inline constexpr std::size_t kRecycledTableMaxKept = 32 * 1024 * 1024;

// Throws std::bad_alloc when there is no memory; `bytes` of FreeTableMemory must be the size asked.
void* AllocateTableMemory(std::size_t bytes);
void FreeTableMemory(void* block, std::size_t bytes) noexcept;
// Bytes the calling thread keeps for reuse.
std::size_t KeptTableMemory() noexcept;

// A std::vector allocator over that memory that leaves new elements uninitialised: the tables are
// written before they are read.
template <class T>
struct TableAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TableAllocator<U>;
    };
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateTableMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeTableMemory(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace talvo::text
