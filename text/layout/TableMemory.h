#pragma once
// Memory for the run and glyph tables of shaped paragraphs. Each paragraph's tables are large
// blocks (tens of bytes a character) that live as long as its view; laying out a long text asks
// the heap for hundreds of them, and a relayout or the next layout of the same text frees and asks
// again. A thread keeps the large blocks it frees, up to a cap, and hands them out again: warm,
// already mapped memory instead of a search of the heap and fresh pages.

#include <cstddef>

#include "foundation/base/DefaultInitAllocator.h"

namespace talvo::text {

// Blocks from this size up are kept one by one, the oldest pushed out when a freed block does not
// fit under the cap.
inline constexpr std::size_t kRecycledTableMinBytes = 64 * 1024;
// What one thread keeps at most of those: room for both tables of a paragraph of a million characters
// (about 56 bytes a character), so laying such a text out again takes no fresh pages for them.
inline constexpr std::size_t kRecycledTableMaxKept = 64 * 1024 * 1024;
// The tables of everyday paragraphs (a few hundred characters: from this size to the one above)
// are cut from a region of this size that the process keeps, on huge pages, and are kept by size
// once freed: a text of thousands of paragraphs frees them all at once, and left to the heap they
// went back to the kernel with its top and came back as fresh pages (thousands of faults a layout,
// several times the layout's own time on a virtual machine). Once the region is used up the heap
// serves them. Smaller tables come from the heap directly.
inline constexpr std::size_t kRecycledSmallTableMinBytes = 1024;
inline constexpr std::size_t kRecycledSmallTablesMaxKept = 32 * 1024 * 1024;

// Throws std::bad_alloc when there is no memory; `bytes` of FreeTableMemory must be the size asked.
void* AllocateTableMemory(std::size_t bytes);
void FreeTableMemory(void* block, std::size_t bytes) noexcept;
// Bytes the calling thread keeps for reuse, large and small blocks: the blocks' true sizes.
std::size_t KeptTableMemory() noexcept;

struct TableMemory {
    static void* Allocate(std::size_t bytes) { return AllocateTableMemory(bytes); }
    static void Free(void* block, std::size_t bytes) noexcept { FreeTableMemory(block, bytes); }
};

// A std::vector allocator over that memory that leaves new elements uninitialised: the tables are
// written before they are read.
template <class T>
using TableAllocator = DefaultInitAllocator<T, TableMemory>;

}  // namespace talvo::text
