#include "text/layout/TableMemory.h"

#include <cstdint>
#include <vector>

#include "foundation/base/LargeBuffer.h"

namespace talvo::text {
namespace {

struct KeptBlock {
    void* block = nullptr;
    std::size_t bytes = 0;
};

constexpr std::size_t kMaxKeptBlocks = 256;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// The size of the block that serves a request: requests are rounded up to quarter steps of their
// octave (at most a quarter of a block lies idle), and a kept block serves only requests of its own
// size. A table is freed with the size it asked for, so its block's true size is known again and
// what a thread keeps is counted in true bytes, however often blocks are reused.
// Blocks of a huge page or more are whole huge pages, as the large-buffer memory makes them anyway.
std::size_t BlockBytes(std::size_t bytes) {
    if (bytes > SIZE_MAX / 4) return bytes;  // no such block exists: the heap says so
    if (bytes >= kHugePageBytes) return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    std::size_t octave = kRecycledTableMinBytes;
    while (octave * 2 < bytes) octave *= 2;
    if (bytes <= octave) return octave;
    const std::size_t step = octave / 4;
    return (bytes + step - 1) / step * step;
}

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
    if (bytes < kRecycledTableMinBytes) return AllocateLargeBuffer(bytes);
    const std::size_t blockBytes = BlockBytes(bytes);
    if (!keptBlocksGone) {
        KeptBlocks& kept = ThreadKeptBlocks();
        for (std::size_t i = kept.blocks.size(); i-- > 0;) {
            const KeptBlock found = kept.blocks[i];
            if (found.bytes == blockBytes) {
                kept.blocks.erase(kept.blocks.begin() + static_cast<std::ptrdiff_t>(i));
                kept.bytes -= found.bytes;
                return found.block;
            }
        }
    }
    return AllocateLargeBuffer(blockBytes);
}

void FreeTableMemory(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes >= kRecycledTableMinBytes && !keptBlocksGone) {
        KeptBlocks& kept = ThreadKeptBlocks();
        const std::size_t blockBytes = BlockBytes(bytes);
        // The blocks kept longest make room for it: the block freed last is the likeliest to be
        // asked for again (the tables of the text laid out last), and a large block is dearest to
        // get anew (fresh pages, cleared by the kernel).
        while (blockBytes <= kRecycledTableMaxKept && !kept.blocks.empty() &&
               (kept.bytes + blockBytes > kRecycledTableMaxKept || kept.blocks.size() >= kMaxKeptBlocks)) {
            kept.bytes -= kept.blocks.front().bytes;
            FreeLargeBuffer(kept.blocks.front().block);
            kept.blocks.erase(kept.blocks.begin());
        }
        if (kept.bytes + blockBytes <= kRecycledTableMaxKept && kept.blocks.size() < kMaxKeptBlocks) {
            try {
                kept.blocks.push_back(KeptBlock{.block = block, .bytes = blockBytes});
                kept.bytes += blockBytes;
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
