#pragma once
// A hierarchical spatial grid of items (entity or object pointers) keyed by their bounds, for asking
// which items overlap a region. Each item sits in one loose cell, of the level that matches its
// size (SpatialGridLayout); insertion and removal are constant time (amortised). Levels that hold
// no item are skipped by queries.
//
// The grid does not watch its items: it keeps the bounds an item had when inserted, next to the item
// in its cell, and queries test those (so a query reads contiguous memory instead of visiting every
// item). Items and their bounds are kept in two arrays side by side: a cell that lies wholly inside a
// query hands over its items without reading their bounds, which are four fifths of the bytes.
// When an item's bounds change, the owner inserts it again before the next query. An item
// whose bounds lie outside the grid is clamped into the border cells, so queries that overlap the
// grid still find it, though less cheaply, until the owner builds a larger grid.
//
// Storage is built for queries that find the grid cold in the caches: a cell is 8 bytes (where its
// entries start, and how many), the entries of all cells share one pair of arrays, and cells near
// each other are near each other in all of them (SpatialGridLayout numbers a level's cells along a
// Z curve). A cell that outgrows its room moves to the end of the arrays; the holes it leaves are
// squeezed out once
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
        items_[c.begin + c.count] = item;
        bounds_[c.begin + c.count] = bounds;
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
            items_[c.begin + at.position] = items_[c.begin + last];
            bounds_[c.begin + at.position] = bounds_[c.begin + last];
            locations_.find(items_[c.begin + at.position])->position = at.position;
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
        std::vector<Item> filed;
        std::vector<TBounds2D<double>> found;
        std::vector<int32_t> homes;
        std::vector<Location*> places;
        filed.reserve(items.size());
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
            filed.push_back(item);
            found.push_back(bounds);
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
        items_.assign(found.size(), Item{});
        bounds_.assign(found.size(), TBounds2D<double>{});
        for (std::size_t i = 0; i < found.size(); ++i) {
            Cell& c = cells_[homes[i]];
            places[i]->position = c.count;
            items_[c.begin + c.count] = filed[i];
            bounds_[c.begin + c.count] = found[i];
            ++c.count;
        }
        itemCount_ = found.size();
        waste_ = 0;
    }

    bool Contains(Item item) const { return locations_.find(item) != nullptr; }
    std::size_t GetItemCount() const { return itemCount_; }

    // Lays the entries out in cell order without holes; for after a batch of insertions.
    void Compact() {
        std::vector<Item> packedItems;
        std::vector<TBounds2D<double>> packedBounds;
        packedItems.reserve(itemCount_);
        packedBounds.reserve(itemCount_);
        for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
            Cell& c = cells_[cell];
            const int32_t begin = static_cast<int32_t>(packedItems.size());
            packedItems.insert(packedItems.end(), items_.begin() + c.begin, items_.begin() + c.begin + c.count);
            packedBounds.insert(packedBounds.end(), bounds_.begin() + c.begin, bounds_.begin() + c.begin + c.count);
            c.begin = begin;
            room_[cell] = c.count;
        }
        items_.swap(packedItems);
        bounds_.swap(packedBounds);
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
                const Item* items = items_.data() + c.begin;
                if (column >= inside.x0 && column <= inside.x1 && row >= inside.y0 && row <= inside.y1) {
                    out.insert(out.end(), items, items + c.count);
                    return;
                }
                const TBounds2D<double>* bounds = bounds_.data() + c.begin;
                if (c.count < kCountWorthWritingAll) {
                    for (int32_t i = 0; i < c.count; ++i) {
                        if (bounds[i].Intersects(q)) out.push_back(items[i]);
                    }
                    return;
                }
                // Every item is written and only those that overlap are kept (Intersects' test,
                // evaluated whole): about half of a border cell's items do, so a branch per item
                // would mostly guess wrong.
                const std::size_t start = out.size();
                out.resize(start + static_cast<std::size_t>(c.count));
                Item* to = out.data() + start;
                for (int32_t i = 0; i < c.count; ++i) {
                    const TBounds2D<double>& b = bounds[i];
                    *to = items[i];
                    to += (b.max.x > q.min.x) & (q.max.x > b.min.x) & (b.max.y > q.min.y) & (q.max.y > b.min.y);
                }
                out.resize(static_cast<std::size_t>(to - out.data()));
            });
        }
    }

private:
    // From how many items on, a border cell's items are all written and the misses dropped: below
    // it, growing the output twice costs more than the branches it saves.
    static constexpr int32_t kCountWorthWritingAll = 16;

    // Eight bytes, so that the table of a million items stays small: a grid has fewer than 2^23
    // cells and at most kMaxLevelCount levels.
    struct Location {
        int32_t cell : 27;
        int32_t level : 5;
        int32_t position;  // within the cell
    };
    static_assert(sizeof(Location) == 8);

    // Where a cell's entries start in items_ and bounds_, and how many there are.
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
        const int32_t begin = static_cast<int32_t>(items_.size());
        items_.resize(items_.size() + static_cast<std::size_t>(room));
        bounds_.resize(bounds_.size() + static_cast<std::size_t>(room));
        std::copy(items_.begin() + c.begin, items_.begin() + c.begin + c.count, items_.begin() + begin);
        std::copy(bounds_.begin() + c.begin, bounds_.begin() + c.begin + c.count, bounds_.begin() + begin);
        waste_ += static_cast<std::size_t>(room_[cell]);
        c.begin = begin;
        room_[cell] = room;
    }

    BoundsOf boundsOf_;
    std::vector<Cell> cells_;
    // An entry's item, and its bounds as they were when it was inserted.
    std::vector<Item> items_;
    std::vector<TBounds2D<double>> bounds_;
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
