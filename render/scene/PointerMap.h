#pragma once
// A hash map from non-null pointers to small values, in one flat array: open addressing with linear
// probing, and removal by shifting the following run back (no tombstones, so lookups never slow
// down after many removals). Filing a million items is one allocation instead of a million nodes,
// and a lookup reads one or two cache lines. The null pointer is the mark of an empty slot and is
// never a key.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvo::render {

template <class Key, class Value>
class PointerMap {
    static_assert(std::is_pointer_v<Key>, "keys are pointers");

public:
    std::size_t size() const { return size_; }

    // Room for `count` keys without growing.
    void reserve(std::size_t count) {
        if (SlotsFor(count) > slots_.size()) Rehash(SlotsFor(count));
    }

    // The value of `key`, null when it is not in the map.
    Value* find(Key key) {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (slots_[i].key == nullptr) return nullptr;
        }
    }
    const Value* find(Key key) const { return const_cast<PointerMap*>(this)->find(key); }

    // The value of `key`, value-initialised when the key is new, and whether it is new.
    std::pair<Value*, bool> try_emplace(Key key) {
        if ((size_ + 1) * 2 > slots_.size()) Rehash(SlotsFor(size_ + 1));
        std::size_t i = Home(key);
        for (; slots_[i].key != nullptr; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return {&slots_[i].value, false};
        }
        slots_[i] = Slot{key, Value{}};
        ++size_;
        return {&slots_[i].value, true};
    }

    // False when the key was not in the map.
    bool erase(Key key) {
        if (slots_.empty()) return false;
        std::size_t hole = Home(key);
        for (;; hole = (hole + 1) & mask_) {
            if (slots_[hole].key == key) break;
            if (slots_[hole].key == nullptr) return false;
        }
        // Moves back every later key of the run that may sit in the hole (its home is not
        // cyclically between the hole and its slot), so that no probe meets an empty slot too early.
        for (std::size_t i = (hole + 1) & mask_; slots_[i].key != nullptr; i = (i + 1) & mask_) {
            const std::size_t home = Home(slots_[i].key);
            if (((i - home) & mask_) >= ((i - hole) & mask_)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole].key = nullptr;
        --size_;
        return true;
    }

private:
    struct Slot {
        Key key = nullptr;
        Value value{};
    };

    // Kept at most half full: probes stay short even where addresses cluster.
    static std::size_t SlotsFor(std::size_t count) { return std::bit_ceil(std::max<std::size_t>(16, count * 2)); }

    // Fibonacci hashing: the multiply spreads the address's middle bits (where aligned objects
    // differ) to the top, which pick the slot.
    std::size_t Home(Key key) const {
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return std::size_t(h >> shift_);
    }

    void Rehash(std::size_t slotCount) {
        std::vector<Slot> old(slotCount);
        old.swap(slots_);
        mask_ = slotCount - 1;
        shift_ = 64 - std::countr_zero(slotCount);
        for (const Slot& s : old) {
            if (s.key == nullptr) continue;
            std::size_t i = Home(s.key);
            while (slots_[i].key != nullptr) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
};

}  // namespace talvo::render
