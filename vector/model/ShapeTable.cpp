#include "vector/model/ShapeTable.h"

#include <algorithm>
#include <stdexcept>

namespace talvo::xvg {
namespace {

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

ShapeTable::ShapeTable(ShapeTable&&) noexcept = default;
ShapeTable& ShapeTable::operator=(ShapeTable&&) noexcept = default;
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

const ShapeDef* ShapeTable::Find(int32_t id) const {
    if (slots_.empty()) return nullptr;
    return slots_[SlotOf(id)].def;
}

ShapeDef& ShapeTable::operator[](int32_t id) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow(std::max(kFirstSlots, slots_.size() * 2));
    Slot& slot = slots_[SlotOf(id)];
    if (slot.def != nullptr) return *slot.def;
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple());
    slot.def = &entries_.back().second;
    slot.id = id;
    slot.entry = static_cast<uint32_t>(entries_.size() - 1);
    return *slot.def;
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
    if (slots_.empty()) return entries_.end();
    const Slot& slot = slots_[SlotOf(id)];
    return slot.def != nullptr ? entries_.begin() + slot.entry : entries_.end();
}

ShapeTable::const_iterator ShapeTable::find(int32_t id) const {
    if (slots_.empty()) return entries_.end();
    const Slot& slot = slots_[SlotOf(id)];
    return slot.def != nullptr ? entries_.begin() + slot.entry : entries_.end();
}

void ShapeTable::clear() {
    entries_.clear();
    slots_.clear();
}

void ShapeTable::reserve(size_t count) {
    size_t slots = kFirstSlots;
    while (slots < count * 2) slots *= 2;
    if (slots > slots_.size()) Grow(slots);
}

void ShapeTable::Grow(size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(slots);
    for (const Slot& slot : old) {
        if (slot.def != nullptr) slots_[SlotOf(slot.id)] = slot;
    }
}

}  // namespace talvo::xvg
