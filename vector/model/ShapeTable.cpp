#include "vector/model/ShapeTable.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TALVO_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define TALVO_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define TALVO_POISON(at, size) ((void)(at), (void)(size))
#define TALVO_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace talvo::xvg {

// Room for this many shapes: about 19 KB, one allocation for that many definitions.
constexpr uint32_t kShapesPerBlock = 32;

// Each slot holds the block once, used or not, and so does the table making shapes in it while it
// does: the block goes when the last of them lets go, on whichever thread that is (a merged frame
// is handed to the main thread). Slots not holding a shape are poisoned for the address sanitizer.
struct ShapeBlock {
    std::atomic<uint32_t> holds{kShapesPerBlock + 1};
    uint32_t used = 0;
    alignas(geometry::Shape2D) std::byte slots[kShapesPerBlock][sizeof(geometry::Shape2D)];
};

namespace {

void Release(ShapeBlock* block, uint32_t holds) {
    if (block->holds.fetch_sub(holds, std::memory_order_acq_rel) != holds) return;
    TALVO_UNPOISON(block->slots, sizeof block->slots);
    delete block;
}

constexpr size_t kFirstSlots = 16;

// An id starts at its own slot: ids come mostly in runs (1, 2, 3 ... or from 65536 up), which
// then lie side by side, and walks that look them up in order read the table in order. A taken slot
// is left by a step of the id's own (Fibonacci hashing, made odd to reach every slot), so that runs
// that meet in the table, or ids a table's size apart, do not pile up into one long probe.
size_t StepOf(int32_t id) {
    const uint32_t spread = static_cast<uint32_t>(id) * 0x9E3779B1u;
    return static_cast<size_t>(spread >> 7) | 1u;
}

}  // namespace

void ShapeDeleter::operator()(geometry::Shape2D* shape) const {
    if (block_ == nullptr) {
        delete shape;
        return;
    }
    shape->~Shape2D();
    TALVO_POISON(shape, sizeof(geometry::Shape2D));
    Release(block_, 1);
}

void ShapeTable::BlockCloser::operator()(ShapeBlock* block) const { Release(block, kShapesPerBlock - block->used + 1); }

OwnedShape ShapeTable::NewShape() {
    if (block_ == nullptr || block_->used == kShapesPerBlock) {
        block_.reset(new ShapeBlock);
        TALVO_POISON(block_->slots, sizeof block_->slots);
    }
    std::byte* slot = block_->slots[block_->used];
    TALVO_UNPOISON(slot, sizeof(geometry::Shape2D));
    auto* shape = new (slot) geometry::Shape2D();
    ++block_->used;  // only once made: a slot whose shape failed to be made stays the block's
    return OwnedShape(shape, ShapeDeleter(block_.get()));
}

ShapeTable::ShapeTable(ShapeTable&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      count_(std::exchange(other.count_, 0)),
      pages_(std::move(other.pages_)),
      slots_(std::move(other.slots_)),
      hashed_(std::exchange(other.hashed_, 0)),
      block_(std::move(other.block_)) {
    other.clear();
}

ShapeTable& ShapeTable::operator=(ShapeTable&& other) noexcept {
    if (this == &other) return *this;
    chunks_ = std::move(other.chunks_);
    count_ = std::exchange(other.count_, 0);
    pages_ = std::move(other.pages_);
    slots_ = std::move(other.slots_);
    hashed_ = std::exchange(other.hashed_, 0);
    block_ = std::move(other.block_);
    other.clear();
    return *this;
}

ShapeTable::~ShapeTable() = default;

size_t ShapeTable::SlotOf(int32_t id) const {
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<uint32_t>(id) & mask;
    if (slots_[at].def == nullptr || slots_[at].id == id) return at;
    const size_t step = StepOf(id);
    do {
        at = (at + step) & mask;
    } while (slots_[at].def != nullptr && slots_[at].id != id);
    return at;
}

const ShapeTable::Slot* ShapeTable::PagedSlot(int32_t id) const {
    const size_t page = PageOf(id);
    if (page >= pages_.size() || pages_[page] == nullptr) return nullptr;
    return &pages_[page]->slots[InPage(id)];
}

const ShapeTable::Slot* ShapeTable::FoundSlot(int32_t id) const {
    if (IsPaged(id)) return PagedSlot(id);
    if (slots_.empty()) return nullptr;
    return &slots_[SlotOf(id)];
}

const ShapeDef* ShapeTable::FindHashed(int32_t id) const {
    return slots_.empty() ? nullptr : slots_[SlotOf(id)].def;
}

ShapeDef& ShapeTable::operator[](int32_t id) {
    Slot* slot = nullptr;
    if (IsPaged(id)) {
        const size_t page = PageOf(id);
        if (page >= pages_.size()) pages_.resize(page + 1);
        if (pages_[page] == nullptr) pages_[page] = std::make_unique<Page>();
        slot = &pages_[page]->slots[InPage(id)];
    } else {
        if ((hashed_ + 1) * 2 > slots_.size()) Grow(std::max(kFirstSlots, slots_.size() * 2));
        slot = &slots_[SlotOf(id)];
    }
    if (slot->def != nullptr) return *slot->def;
    if (!IsPaged(id)) ++hashed_;
    if ((count_ >> kChunkBits) == chunks_.size()) chunks_.push_back(std::make_unique<Chunk>());
    std::optional<value_type>& entry = (*chunks_[count_ >> kChunkBits])[count_ & (kChunkSize - 1)];
    entry.emplace(std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple());
    slot->def = &entry->second;
    slot->id = id;
    slot->entry = static_cast<uint32_t>(count_++);
    return *slot->def;
}

ShapeDef& ShapeTable::at(int32_t id) {
    return const_cast<ShapeDef&>(std::as_const(*this).at(id));
}

const ShapeDef& ShapeTable::at(int32_t id) const {
    const ShapeDef* found = Find(id);
    if (found == nullptr) throw std::out_of_range("ShapeTable::at: no shape of that id");
    return *found;
}

ShapeTable::iterator ShapeTable::find(int32_t id) {
    const Slot* slot = FoundSlot(id);
    return {&chunks_, slot != nullptr && slot->def != nullptr ? slot->entry : count_};
}

ShapeTable::const_iterator ShapeTable::find(int32_t id) const {
    const Slot* slot = FoundSlot(id);
    return {&chunks_, slot != nullptr && slot->def != nullptr ? slot->entry : count_};
}

void ShapeTable::clear() {
    chunks_.clear();
    count_ = 0;
    pages_.clear();
    slots_.clear();
    hashed_ = 0;
}

void ShapeTable::Grow(size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(slots);
    for (const Slot& slot : old) {
        if (slot.def != nullptr) slots_[SlotOf(slot.id)] = slot;
    }
}

}  // namespace talvo::xvg
