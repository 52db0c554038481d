#include "text/layout/TableMemory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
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
// Quarter-octave sizes from the small minimum up to the large one, both included: four a doubling.
constexpr std::size_t kSmallOctaves = 6;
constexpr std::size_t kSmallSizeCount = 4 * kSmallOctaves + 1;
static_assert(kRecycledSmallTableMinBytes << kSmallOctaves == kRecycledTableMinBytes);

// The size of the block that serves a request: requests are rounded up to quarter steps of their
// octave (at most a quarter of a block lies idle), and a kept block serves only requests of its own
// size. A table is freed with the size it asked for, so its block's true size is known again and
// what a thread keeps is counted in true bytes, however often blocks are reused.
// Blocks of a huge page or more are whole huge pages, as the large-buffer memory makes them anyway.
std::size_t BlockBytes(std::size_t bytes, std::size_t floor = kRecycledTableMinBytes) {
    if (bytes > SIZE_MAX / 4) return bytes;  // no such block exists: the heap says so
    if (bytes >= kHugePageBytes) return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    std::size_t octave = floor;
    while (octave * 2 < bytes) octave *= 2;
    if (bytes <= octave) return octave;
    const std::size_t step = octave / 4;
    return (bytes + step - 1) / step * step;
}

// Which of the small sizes a block of `blockBytes` (a BlockBytes size) is.
std::size_t SmallSizeIndex(std::size_t blockBytes) {
    std::size_t octave = kRecycledSmallTableMinBytes;
    std::size_t index = 0;
    while (octave * 2 < blockBytes) {
        octave *= 2;
        index += 4;
    }
    return blockBytes <= octave ? index : index + (blockBytes - octave) / (octave / 4);
}

using SmallStacks = std::array<std::vector<void*>, kSmallSizeCount>;

// Small blocks are cut from one region the process keeps for good, on huge pages: a text of
// thousands of paragraphs fills them in a few page faults instead of one every 4 KiB, and walks
// them without missing the TLB every few paragraphs (a miss is dear in a virtual machine). A block
// is cut once and then handed from thread to thread, so any thread may free any block.
class SmallTableRegion {
public:
    static SmallTableRegion& Get() {
        static SmallTableRegion* const region = new SmallTableRegion();  // outlives every thread
        return *region;
    }
    bool Holds(const void* block) const {
        const char* base = base_.load(std::memory_order_acquire);
        const auto* p = static_cast<const char*>(block);
        return base != nullptr && p >= base && p < base + kRecycledSmallTablesMaxKept;
    }
    // A block returned by an ended thread, or one cut anew; null once the region is used up.
    void* Take(std::size_t blockBytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<void*>& stack = returned_[SmallSizeIndex(blockBytes)];
        if (!stack.empty()) {
            void* block = stack.back();
            stack.pop_back();
            return block;
        }
        char* base = base_.load(std::memory_order_relaxed);
        if (base == nullptr) {
            try {
                base = static_cast<char*>(AllocateLargeBuffer(kRecycledSmallTablesMaxKept));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            base_.store(base, std::memory_order_release);
        }
        if (kRecycledSmallTablesMaxKept - used_ < blockBytes) return nullptr;
        void* block = base + used_;
        used_ += blockBytes;
        return block;
    }
    // Takes back the blocks of a thread that ends.
    void Return(SmallStacks& stacks) noexcept {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < stacks.size(); ++i) {
            try {
                returned_[i].insert(returned_[i].end(), stacks[i].begin(), stacks[i].end());
            } catch (const std::bad_alloc&) {
                // Left unused: the region's memory is kept anyway.
            }
        }
    }

private:
    SmallTableRegion() = default;
    std::atomic<char*> base_{nullptr};
    std::mutex mutex_;
    std::size_t used_ = 0;
    SmallStacks returned_;
};

struct KeptBlocks {
    std::vector<KeptBlock> blocks;
    std::size_t bytes = 0;
    // Small blocks by size, each size a stack: thousands come and go in a layout, so they are
    // found without a search.
    SmallStacks small;
    std::size_t smallBytes = 0;
    ~KeptBlocks();
};

// Tables freed while the thread ends, after its kept blocks went, go straight back to the heap.
thread_local bool keptBlocksGone = false;

KeptBlocks::~KeptBlocks() {
    keptBlocksGone = true;
    for (const KeptBlock& kept : blocks) FreeLargeBuffer(kept.block);
    SmallTableRegion::Get().Return(small);
}

KeptBlocks& ThreadKeptBlocks() {
    thread_local KeptBlocks kept;
    return kept;
}

}  // namespace

void* AllocateTableMemory(std::size_t bytes) {
    if (bytes < kRecycledSmallTableMinBytes) return AllocateLargeBuffer(bytes);
    if (bytes < kRecycledTableMinBytes) {
        const std::size_t blockBytes = BlockBytes(bytes, kRecycledSmallTableMinBytes);
        if (!keptBlocksGone) {
            KeptBlocks& kept = ThreadKeptBlocks();
            std::vector<void*>& stack = kept.small[SmallSizeIndex(blockBytes)];
            if (!stack.empty()) {
                void* block = stack.back();
                stack.pop_back();
                kept.smallBytes -= blockBytes;
                return block;
            }
        }
        if (void* block = SmallTableRegion::Get().Take(blockBytes)) return block;
        return AllocateLargeBuffer(blockBytes);  // the region is used up: the heap serves
    }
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
    if (bytes >= kRecycledSmallTableMinBytes && bytes < kRecycledTableMinBytes) {
        SmallTableRegion& region = SmallTableRegion::Get();
        if (!region.Holds(block)) {
            FreeLargeBuffer(block);
            return;
        }
        const std::size_t blockBytes = BlockBytes(bytes, kRecycledSmallTableMinBytes);
        SmallStacks single;
        SmallStacks& stacks = keptBlocksGone ? single : ThreadKeptBlocks().small;
        try {
            stacks[SmallSizeIndex(blockBytes)].push_back(block);
        } catch (const std::bad_alloc&) {
            return;  // left unused: the region's memory is kept anyway
        }
        if (keptBlocksGone) {
            region.Return(single);
        } else {
            ThreadKeptBlocks().smallBytes += blockBytes;
        }
        return;
    }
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

std::size_t KeptTableMemory() noexcept {
    if (keptBlocksGone) return 0;
    const KeptBlocks& kept = ThreadKeptBlocks();
    return kept.bytes + kept.smallBytes;
}

}  // namespace talvo::text
