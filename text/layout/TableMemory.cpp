#include "text/layout/TableMemory.h"

#include <vector>

#include "foundation/base/LargeBuffer.h"

namespace talvo::text {
namespace {

struct KeptBlock {
    void* block = nullptr;
    std::size_t bytes = 0;
};

// A block is reused for a request of at least half its size, so little of it lies idle.
constexpr std::size_t kMaxKeptBlocks = 256;

struct KeptBlocks {
    std::vector<KeptBlock> blocks;
    std::size_t bytes = 0;
    ~KeptBlocks();
};

// Tables freed while the thread ends, after its kept blocks went, go straight back to the heap.
thread_local bool keptBlocksGone = false;

KeptBlocks::~KeptBlocks() {
    keptBlocksGone = true;
    for (const KeptBlock& kept : blocks) FreeLargeBuffer(kept.block);
}

KeptBlocks& ThreadKeptBlocks() {
    thread_local KeptBlocks kept;
    return kept;
}

}  // namespace

void* AllocateTableMemory(std::size_t bytes) {
    if (bytes >= kRecycledTableMinBytes && !keptBlocksGone) {
        KeptBlocks& kept = ThreadKeptBlocks();
        for (std::size_t i = kept.blocks.size(); i-- > 0;) {
            const KeptBlock found = kept.blocks[i];
            if (found.bytes >= bytes && found.bytes / 2 <= bytes) {
                kept.blocks.erase(kept.blocks.begin() + static_cast<std::ptrdiff_t>(i));
                kept.bytes -= found.bytes;
                return found.block;
            }
        }
    }
    return AllocateLargeBuffer(bytes);
}

void FreeTableMemory(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes >= kRecycledTableMinBytes && !keptBlocksGone) {
        KeptBlocks& kept = ThreadKeptBlocks();
        if (kept.bytes + bytes <= kRecycledTableMaxKept && kept.blocks.size() < kMaxKeptBlocks) {
            try {
                kept.blocks.push_back(KeptBlock{.block = block, .bytes = bytes});
                kept.bytes += bytes;
                return;
            } catch (const std::bad_alloc&) {
                // No room to remember it: the heap takes it back below.
            }
        }
    }
    FreeLargeBuffer(block);
}

std::size_t KeptTableMemory() noexcept { return keptBlocksGone ? 0 : ThreadKeptBlocks().bytes; }

}  // namespace talvo::text
