#pragma once
// A frame's shape definitions by character id. A file of thousands of small shapes stores them one
// after another in blocks, found through their ids: no heap node per definition to make, look up
// through scattered memory, and free again, as a node-based map would have. The ids a file and its
// glyphs give (small, in runs) index pages of slots directly; any other id goes through a hashed
// table.
// Definitions stay where they are while others are added (a reference stays valid until the table
// is cleared or destroyed); walks visit them in the order they were first added.
// The shapes of definitions come from the table's own blocks too (NewShape), one block for many
// shapes: a file of thousands of small definitions makes and frees no heap block per shape. A
// shape so made may outlive the table (moved into another table, or a merged frame): its block
// stays until its last shape and the table that made it are gone.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/types/Bounds2D.h"
#include "geometry/Shape2D.h"

namespace talvo::xvg {

struct ShapeBlock;

// Destroys a definition's shape where it was made: in a table's block, or on the heap (a shape
// from Shape2D::Create or Clone converts to an OwnedShape as it is).
class ShapeDeleter {
public:
    ShapeDeleter() = default;
    ShapeDeleter(std::default_delete<geometry::Shape2D>) {}  // NOLINT: a heap shape converts as it is
    explicit ShapeDeleter(ShapeBlock* block) : block_(block) {}
    void operator()(geometry::Shape2D* shape) const;

private:
    ShapeBlock* block_ = nullptr;  // null: on the heap
};

using OwnedShape = std::unique_ptr<geometry::Shape2D, ShapeDeleter>;

struct ShapeDef {
    OwnedShape shape;
    int32_t id = 0;
    // DEFINESHAPE: the tag's bounds in twips, min and max in order; glyph shapes: empty.
    TBounds2D<float> bounds;
};

class ShapeTable {
public:
    using value_type = std::pair<const int32_t, ShapeDef>;

private:
    // Definitions lie in chunks that never move, in the order they were added: a file of
    // thousands of them makes one allocation for each chunk's worth.
    static constexpr size_t kChunkBits = 6;
    static constexpr size_t kChunkSize = size_t{1} << kChunkBits;
    using Chunk = std::array<std::optional<value_type>, kChunkSize>;
    using Chunks = std::vector<std::unique_ptr<Chunk>>;

public:
    // Visits the definitions in the order they were first added.
    template <bool Const>
    class Iterator {
    public:
        using value_type = ShapeTable::value_type;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        Iterator() = default;
        Iterator(const Chunks* chunks, size_t at) : chunks_(chunks), at_(at) {}
        operator Iterator<true>() const { return {chunks_, at_}; }  // NOLINT: as a container's iterators convert

        reference operator*() const { return *(*(*chunks_)[at_ >> kChunkBits])[at_ & (kChunkSize - 1)]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            const Iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const Chunks* chunks_ = nullptr;
        size_t at_ = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    ShapeTable() = default;
    // A table moved from is left empty.
    ShapeTable(ShapeTable&&) noexcept;
    ShapeTable& operator=(ShapeTable&&) noexcept;
    ShapeTable(const ShapeTable&) = delete;
    ShapeTable& operator=(const ShapeTable&) = delete;
    ~ShapeTable();

    // The definition of `id`, or null.
    ShapeDef* Find(int32_t id) { return const_cast<ShapeDef*>(std::as_const(*this).Find(id)); }
    // Inline for paged ids: a merge looks up every placement's definition.
    const ShapeDef* Find(int32_t id) const {
        if (!IsPaged(id)) return FindHashed(id);
        const size_t page = PageOf(id);
        return page < pages_.size() && pages_[page] != nullptr ? pages_[page]->slots[InPage(id)].def : nullptr;
    }

    // The definition of `id`, added empty when there is none.
    ShapeDef& operator[](int32_t id);
    // The definition of `id`, which must exist (std::out_of_range otherwise, as for a map).
    ShapeDef& at(int32_t id);
    const ShapeDef& at(int32_t id) const;

    iterator find(int32_t id);
    const_iterator find(int32_t id) const;
    bool contains(int32_t id) const { return Find(id) != nullptr; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear();
    // A new, empty shape in the table's blocks, for one of its definitions.
    OwnedShape NewShape();

    iterator begin() { return {&chunks_, 0}; }
    iterator end() { return {&chunks_, count_}; }
    const_iterator begin() const { return {&chunks_, 0}; }
    const_iterator end() const { return {&chunks_, count_}; }

private:
    // All zero: empty (so a new table is cleared as one block).
    struct Slot {
        ShapeDef* def;  // null: empty
        int32_t id;
        uint32_t entry;  // position in the order added
    };
    // Ids from 0 below this are found in pages of slots indexed by the id itself: no hashing, no
    // probing and no table to grow and fill again as definitions are added. A page is made when
    // the first id of its range is added, so a file's 16-bit ids make 64 at most.
    static constexpr int kPageBits = 10;
    static constexpr uint32_t kPagedIds = 1u << 20;
    struct Page {
        std::array<Slot, size_t{1} << kPageBits> slots{};
    };
    static bool IsPaged(int32_t id) { return static_cast<uint32_t>(id) < kPagedIds; }
    // A paged id's page, and its slot there.
    static size_t PageOf(int32_t id) { return static_cast<uint32_t>(id) >> kPageBits; }
    static size_t InPage(int32_t id) { return static_cast<uint32_t>(id) & ((1u << kPageBits) - 1); }
    const ShapeDef* FindHashed(int32_t id) const;
    // The paged slot of `id` (paged), or null when its page has not been made.
    const Slot* PagedSlot(int32_t id) const;
    // The slot of `id`, paged or hashed, or null when neither table holds a slot for it yet.
    const Slot* FoundSlot(int32_t id) const;
    // The slot holding `id`, or the empty slot where it would go; slots_ must not be empty.
    size_t SlotOf(int32_t id) const;
    void Grow(size_t slots);

    // Lets go of the block shapes are made in: its unused slots and the table's own hold.
    struct BlockCloser {
        void operator()(ShapeBlock* block) const;
    };

    Chunks chunks_;
    size_t count_ = 0;  // definitions in chunks_
    std::vector<std::unique_ptr<Page>> pages_;  // by id >> kPageBits; null: not made yet
    std::vector<Slot> slots_;  // ids not paged: open addressing, a power of two long, at most half used
    size_t hashed_ = 0;  // definitions in slots_
    std::unique_ptr<ShapeBlock, BlockCloser> block_;  // the block NewShape takes from; null: none yet
};

}  // namespace talvo::xvg
