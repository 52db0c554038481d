#pragma once
// A hierarchical spatial grid of items (entity or object pointers) keyed by their bounds, for asking
// which items overlap a region. Each item sits in one loose cell, of the level that matches its
// size (SpatialGridLayout); insertion and removal are constant time (amortised). Levels that hold
// no item are skipped by queries.
//
// The grid does not watch its items: it keeps the bounds an item had when inserted, next to the item
// in its cell, and queries test those (so a query reads contiguous memory instead of visiting every
// item). When an item's bounds change, the owner inserts it again before the next query. An item
// whose bounds lie outside the grid is clamped into the border cells, so queries that overlap the
// grid still find it, though less cheaply, until the owner builds a larger grid.
//
// Storage is built for queries that find the grid cold in the caches: a cell is 8 bytes (where its
// entries start, and how many), the entries of all cells share one array, and cells near each other
// are near each other in both (SpatialGridLayout numbers a level's cells along a Z curve). A cell
// that outgrows its room moves to the end of the array; the holes it leaves are squeezed out once
// they outweigh the entries, and by Compact, which also lays the entries out in cell order.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types/Bounds2D.h"
#include "render/scene/PointerMap.h"
#include "render/scene/SpatialGridLayout.h"

namespace talvo::render {

template <class Item>
class SpatialGrid : public SpatialGridLayout {
public:
    using BoundsOf = TBounds2D<double> (*)(Item);

    SpatialGrid(const TBounds2D<double>& bounds, int32_t levelCount, BoundsOf boundsOf)
        : SpatialGridLayout(bounds, levelCount),
          boundsOf_(boundsOf),
          cells_(static_cast<std::size_t>(GetCellCount())),
          room_(static_cast<std::size_t>(GetCellCount()), 0) {}

    // An item already in the grid is moved to the cell of its current bounds.
    void Insert(Item item) {
        Remove(item);
        const TBounds2D<double> bounds = boundsOf_(item);
        const GridCell home = GetHomeCell(bounds);
        const int32_t cell = CellIndex(home.level, home.column, home.row);
        Cell& c = cells_[cell];
        if (c.count == room_[cell]) Grow(cell);
        *locations_.try_emplace(item).first = {cell, home.level, c.count};
        entries_[c.begin + c.count] = {item, bounds};
        ++c.count;
        ++itemCount_;
        ++levelItemCounts_[home.level];
        // Never shrinks: a query grown by more than needed is only a little slower.
        levelReach_[home.level] = std::max(levelReach_[home.level], home.reach);
        if (waste_ > std::max<std::size_t>(itemCount_, cells_.size() / 4)) Compact();
    }

    // The cell's last item takes the removed one's place. False when the item is not in the grid.
    bool Remove(Item item) {
        const Location* found = locations_.find(item);
        if (found == nullptr) return false;
        const Location at = *found;
        locations_.erase(item);
        --levelItemCounts_[at.level];
        --itemCount_;
        Cell& c = cells_[at.cell];
        const int32_t last = c.count - 1;
        if (at.position != last) {
            entries_[c.begin + at.position] = entries_[c.begin + last];
            locations_.find(entries_[c.begin + at.position].item)->position = at.position;
        }
        --c.count;
        return true;
    }

    // Files many items at once, as inserting them one by one and then compacting would, in a
    // fraction of the time: every item's cell is found first, then each cell gets exactly the room
    // its items need, in one array laid out in cell order. An item given twice is filed once; items
    // already in the grid are moved to the cell of their current bounds.
    void Build(const std::vector<Item>& items) {
        if (itemCount_ != 0) {
            for (Item item : items) Insert(item);
            Compact();
            return;
        }
        locations_.reserve(items.size());
        std::vector<Entry> found;
        std::vector<int32_t> homes;
        std::vector<Location*> places;
        found.reserve(items.size());
        homes.reserve(items.size());
        places.reserve(items.size());
        for (Item item : items) {
            auto [place, added] = locations_.try_emplace(item);
            if (!added) continue;
            const TBounds2D<double> bounds = boundsOf_(item);
            const GridCell home = GetHomeCell(bounds);
            const int32_t cell = CellIndex(home.level, home.column, home.row);
            place->cell = cell;
            place->level = home.level;
            found.push_back({item, bounds});
            homes.push_back(cell);
            places.push_back(place);
            ++cells_[cell].count;
            ++levelItemCounts_[home.level];
            levelReach_[home.level] = std::max(levelReach_[home.level], home.reach);
        }
        int32_t begin = 0;
        for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
            cells_[cell].begin = begin;
            room_[cell] = cells_[cell].count;
            begin += cells_[cell].count;
            cells_[cell].count = 0;
        }
        entries_.assign(found.size(), Entry{});
        for (std::size_t i = 0; i < found.size(); ++i) {
            Cell& c = cells_[homes[i]];
            places[i]->position = c.count;
            entries_[c.begin + c.count] = found[i];
            ++c.count;
        }
        itemCount_ = found.size();
        waste_ = 0;
    }

    bool Contains(Item item) const { return locations_.find(item) != nullptr; }
    std::size_t GetItemCount() const { return itemCount_; }

    // Lays the entries out in cell order without holes; for after a batch of insertions.
    void Compact() {
        std::vector<Entry> packed;
        packed.reserve(itemCount_);
        for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
            Cell& c = cells_[cell];
            const int32_t begin = static_cast<int32_t>(packed.size());
            packed.insert(packed.end(), entries_.begin() + c.begin, entries_.begin() + c.begin + c.count);
            c.begin = begin;
            room_[cell] = c.count;
        }
        entries_.swap(packed);
        waste_ = 0;
    }

    // Appends, without clearing `out`, every item whose bounds overlap `q` (interiors only: touching
    // along an edge is no overlap), each once. Levels come coarse to fine, and the items of a cell
    // in the cell's order.
    void Query(const TBounds2D<double>& q, std::vector<Item>& out) const {
        if (!GetBounds().Intersects(q)) return;
        for (int32_t k = 0; k < GetLevelCount(); ++k) {
            if (levelItemCounts_[k] == 0) continue;
            const double reach = levelReach_[k];
            const GridCellBlock block = GetQueryBlock(q, k, reach);
            const GridCellBlock inside = GetInsideBlock(q, k, reach, block);
            ForEachCell(k, block, [&](int32_t column, int32_t row, int32_t cell) {
                const Cell& c = cells_[cell];
                if (c.count == 0) return;
                const Entry* first = entries_.data() + c.begin;
                const Entry* end = first + c.count;
                if (column >= inside.x0 && column <= inside.x1 && row >= inside.y0 && row <= inside.y1) {
                    for (const Entry* e = first; e != end; ++e) out.push_back(e->item);
                } else {
                    for (const Entry* e = first; e != end; ++e) {
                        if (e->bounds.Intersects(q)) out.push_back(e->item);
                    }
                }
            });
        }
    }

private:
    // Eight bytes, so that the table of a million items stays small: a grid has fewer than 2^23
    // cells and at most kMaxLevelCount levels.
    struct Location {
        int32_t cell : 27;
        int32_t level : 5;
        int32_t position;  // within the cell
    };
    static_assert(sizeof(Location) == 8);

    struct Entry {
        Item item{};
        TBounds2D<double> bounds;  // as they were when the item was inserted
    };

    // Where a cell's entries start in entries_, and how many there are.
    struct Cell {
        int32_t begin = 0;
        int32_t count = 0;
    };

    // Rows top to bottom, columns left to right: the order the items come in. The columns' parts
    // of the cell index are worked out once for all rows (the block of a query is seldom wider
    // than the room kept for them on the stack).
    template <class F>
    void ForEachCell(int32_t level, const GridCellBlock& b, F&& f) const {
        constexpr int32_t kColumnsAtOnce = 128;
        const int32_t width = b.x1 - b.x0 + 1;
        if (width > kColumnsAtOnce) {
            for (int32_t row = b.y0; row <= b.y1; ++row) {
                for (int32_t column = b.x0; column <= b.x1; ++column) f(column, row, CellIndex(level, column, row));
            }
            return;
        }
        std::array<int32_t, kColumnsAtOnce> columnParts;
        const int32_t base = CellIndexBase(level);
        for (int32_t i = 0; i < width; ++i) columnParts[i] = base + CellIndexColumnPart(level, b.x0 + i);
        for (int32_t row = b.y0; row <= b.y1; ++row) {
            const int32_t rowPart = CellIndexRowPart(level, row);
            for (int32_t i = 0; i < width; ++i) f(b.x0 + i, row, columnParts[i] + rowPart);
        }
    }

    // Moves a full cell to the end of the entries with twice the room.
    void Grow(int32_t cell) {
        Cell& c = cells_[cell];
        const int32_t room = std::max(2 * room_[cell], 2);
        const int32_t begin = static_cast<int32_t>(entries_.size());
        entries_.resize(entries_.size() + static_cast<std::size_t>(room));
        std::copy(entries_.begin() + c.begin, entries_.begin() + c.begin + c.count, entries_.begin() + begin);
        waste_ += static_cast<std::size_t>(room_[cell]);
        c.begin = begin;
        room_[cell] = room;
    }

    BoundsOf boundsOf_;
    std::vector<Cell> cells_;
    std::vector<Entry> entries_;
    // Per cell, the entries it has room for from its begin; not needed by queries.
    std::vector<int32_t> room_;
    std::size_t waste_ = 0;  // entries left behind by cells that moved
    std::size_t itemCount_ = 0;
    // Where each item is filed, in one flat table: a million items are filed in one go without a
    // million nodes.
    PointerMap<Item, Location> locations_;
    // Per level, inside the object as a query reads them at every level: the items, and the
    // farthest any of them reached from its centre, in finest cells.
    std::array<int32_t, kMaxLevelCount> levelItemCounts_{};
    std::array<double, kMaxLevelCount> levelReach_{};
};

}  // namespace talvo::render
