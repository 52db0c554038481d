#include "render/gpu/BufferPool.h"

#include <algorithm>

#include "foundation/log/Log.h"

namespace talvo::render {
namespace {

BufferAllocation* BlockOf(IntrusiveListNode* node) {
    return static_cast<BufferAllocation*>(static_cast<BufferBlockLink*>(node));
}

BufferAllocation* FreeBlockOf(IntrusiveListNode* node) {
    return static_cast<BufferAllocation*>(static_cast<BufferFreeLink*>(node));
}

}  // namespace

BufferPool::~BufferPool() {
    freeIndex_.clear();
    while (blocks_.IsLinked()) {
        DestroyBlock(BlockOf(blocks_.next));
    }
}

BufferAllocation* BufferPool::Alloc(const void* data, int32_t size, CpuCopy copy) {
    if (backend_ == nullptr) {
        log::Error("BufferPool::Alloc: no render back end");
        return nullptr;
    }
    allocatedBytes_ += size;
    ++liveCount_;

    if (size > kPageSize) {
        auto* block = new BufferAllocation;
        block->buffer = CreatePage(size, size);
        block->size = size;
        block->state = BufferAllocationState::Dedicated;
        block->pool = this;
        block->buffer->Update(0, size, data);
        if (copy == CpuCopy::Kept) block->buffer->KeepCopy(0, size, data);
        static_cast<BufferBlockLink*>(block)->MoveBefore(&blocks_);
        return block;
    }

    BufferAllocation* hole = nullptr;
    for (IntrusiveListNode* node = freeBlocks_.next; node != &freeBlocks_; node = node->next) {
        if (FreeBlockOf(node)->size >= size) {
            hole = FreeBlockOf(node);
            break;
        }
    }
    if (hole != nullptr) {
        // Later searches start at the block last used; the skipped blocks move behind the tail.
        freeBlocks_.MoveBefore(static_cast<BufferFreeLink*>(hole));
    } else {
        hole = new BufferAllocation;
        hole->buffer = CreatePage(kPageSize, kFirstStorageBytes);
        hole->size = kPageSize;
        hole->pool = this;
        hole->pageSerial = nextPageSerial_++;
        freeIndex_.insert(hole);
        static_cast<BufferBlockLink*>(hole)->MoveBefore(blocks_.next);
        static_cast<BufferFreeLink*>(hole)->MoveBefore(freeBlocks_.next);
    }

    auto* block = new BufferAllocation;
    block->buffer = hole->buffer;
    block->offset = hole->offset;
    block->size = size;
    block->state = BufferAllocationState::InPage;
    block->pool = this;
    block->pageSerial = hole->pageSerial;
    CoverBlock(*block);
    block->buffer->Update(block->offset, size, data);
    if (copy == CpuCopy::Kept) block->buffer->KeepCopy(block->offset, size, data);
    static_cast<BufferBlockLink*>(block)->MoveBefore(static_cast<BufferBlockLink*>(hole));
    hole->offset += size;
    hole->size -= size;
    if (hole->size == 0) {
        DestroyBlock(hole);
    }
    return block;
}

void BufferPool::Free(BufferAllocation* block) {
    if (block == nullptr) return;
    allocatedBytes_ -= block->size;
    --liveCount_;

    if (block->state == BufferAllocationState::Dedicated) {
        DestroyPage(block->buffer, block->size);
        DestroyBlock(block);
        return;
    }
    block->buffer->DropCopy(block->offset, block->size);

    if (BufferAllocation* before = FreeNeighbour(block, block->BufferBlockLink::prev)) {
        block->offset = before->offset;
        block->size += before->size;
        DestroyBlock(before);
    }
    if (BufferAllocation* after = FreeNeighbour(block, block->BufferBlockLink::next)) {
        block->size += after->size;
        DestroyBlock(after);
    }
    block->state = BufferAllocationState::Free;

    // Keep the free list in block-list order: go in front of the next free block that follows.
    const auto following = freeIndex_.upper_bound(block);
    IntrusiveListNode* insertBefore =
        following == freeIndex_.end() ? static_cast<IntrusiveListNode*>(&freeBlocks_) : static_cast<BufferFreeLink*>(*following);
    static_cast<BufferFreeLink*>(block)->MoveBefore(insertBefore);
    freeIndex_.insert(following, block);

    auto sameBuffer = [&](IntrusiveListNode* node) { return node != &blocks_ && BlockOf(node)->buffer == block->buffer; };
    if (!sameBuffer(block->BufferBlockLink::prev) && !sameBuffer(block->BufferBlockLink::next)) {
        DestroyPage(block->buffer, kPageSize);
        DestroyBlock(block);
    } else if (!sameBuffer(block->BufferBlockLink::next)) {
        ShrinkToBlocks(*block);
    }
}

void BufferPool::ShrinkToBlocks(const BufferAllocation& tail) {
    BufferObject& buffer = *tail.buffer;
    if (!buffer.HasStorage()) return;
    // Storage left behind by blocks freed at the page's end (a document's meshes let go of while a
    // picture of them rests, a page's worth of art gone) would stay made, unused, for as long as a
    // block in front of it lives. It goes once it is more than the blocks in front of it hold, so a
    // page that fills and empties repeatedly copies its content only as often as its storage halves.
    const int32_t step = kFirstStorageBytes;
    const int32_t needed = std::max((tail.offset + step - 1) / step * step, step);
    if (buffer.GetSize() > 2 * needed) (void)buffer.Shrink(needed);  // a failure is logged by the back end
}

void BufferPool::Reserve(int32_t bytes) {
    if (bytes <= 0 || freeBlocks_.next == &freeBlocks_) return;
    const BufferAllocation* hole = FreeBlockOf(freeBlocks_.next);
    if (hole->buffer == nullptr || !hole->buffer->HasStorage()) return;
    // The bytes asked for are known: storage made to measure, in steps of the first storage, leaves
    // a page at rest holding little more than its blocks, where doubling would leave up to half of
    // it unused.
    const int64_t end = int64_t{hole->offset} + std::min(bytes, hole->size);
    const int64_t step = kFirstStorageBytes;
    const auto storage = static_cast<int32_t>(std::min<int64_t>((end + step - 1) / step * step, kPageSize));
    if (storage > hole->buffer->GetSize()) (void)hole->buffer->Grow(storage);  // a failure is logged by the back end
}

BufferAllocation* BufferPool::FreeNeighbour(BufferAllocation* block, IntrusiveListNode* node) {
    if (node == &blocks_) return nullptr;
    BufferAllocation* neighbour = BlockOf(node);
    return neighbour->state == BufferAllocationState::Free && neighbour->buffer == block->buffer ? neighbour : nullptr;
}

int64_t BufferPool::GetStorageBytes() const {
    int64_t bytes = 0;
    for (const auto& page : pages_) bytes += page->HasStorage() ? page->GetSize() : 0;
    return bytes;
}

std::vector<const BufferAllocation*> BufferPool::GetFreeBlocks() const {
    std::vector<const BufferAllocation*> blocks;
    for (IntrusiveListNode* node = freeBlocks_.next; node != &freeBlocks_; node = node->next) {
        blocks.push_back(FreeBlockOf(node));
    }
    return blocks;
}

void BufferPool::CoverBlock(const BufferAllocation& block) {
    const int32_t end = block.offset + block.size;
    if (end <= block.buffer->GetSize() || !block.buffer->HasStorage()) return;
    int32_t storage = block.buffer->GetSize();
    while (storage < end) storage *= 2;
    // A failure is logged by the back end; the block's bytes are then missing, as in a page
    // whose storage could not be made.
    (void)block.buffer->Grow(std::min(storage, kPageSize));
}

BufferObject* BufferPool::CreatePage(int32_t size, int32_t storage) {
    std::unique_ptr<BufferObject> buffer = backend_->CreateBuffer(kind_);
    buffer->Allocate(storage, false);  // a failure is logged by the back end; the page stays usable as a slot
    pages_.push_back(std::move(buffer));
    ++pageCount_;
    pageBytes_ += size;
    return pages_.back().get();
}

void BufferPool::DestroyPage(BufferObject* buffer, int32_t capacity) {
    --pageCount_;
    pageBytes_ -= capacity;
    auto it = std::find_if(pages_.begin(), pages_.end(), [buffer](const auto& page) { return page.get() == buffer; });
    if (it != pages_.end()) {
        std::swap(*it, pages_.back());
        pages_.pop_back();
    }
}

void BufferPool::DestroyBlock(BufferAllocation* block) {
    if (block->state == BufferAllocationState::Free) freeIndex_.erase(block);
    // Both links unlink themselves.
    delete block;
}

}  // namespace talvo::render
