#pragma once
// A hierarchical spatial grid of items (entity or object pointers) keyed by their bounds, for asking
// which items overlap a region. Each item sits in one loose cell, of the level that matches its
// size (SpatialGridLayout); insertion and removal are constant time. Levels that hold no item are
// skipped by queries.
//
// The grid does not watch its items: it keeps the bounds an item had when inserted, next to the item
// in its cell, and queries test those (so a query reads contiguous memory instead of visiting every
// item). When an item's bounds change, the owner inserts it again before the next query. An item
// whose bounds lie outside the grid is clamped into the border cells, so queries that overlap the
// grid still find it, though less cheaply, until the owner builds a larger grid.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/types/Bounds2D.h"
#include "render/scene/SpatialGridLayout.h"

namespace talvo::render {

template <class Item>
class SpatialGrid : public SpatialGridLayout {
public:
    using BoundsOf = TBounds2D<double> (*)(Item);

    SpatialGrid(const TBounds2D<double>& bounds, int32_t levelCount, BoundsOf boundsOf)
        : SpatialGridLayout(bounds, levelCount), boundsOf_(boundsOf), cells_(GetCellCount()) {}

    // An item already in the grid is moved to the cell of its current bounds.
    void Insert(Item item) {
        Remove(item);
        const TBounds2D<double> bounds = boundsOf_(item);
        const GridCell home = GetHomeCell(bounds);
        const int32_t cell = CellIndex(home.level, home.column, home.row);
        std::vector<Entry>& items = cells_[cell];
        locations_[item] = {cell, home.level, static_cast<int32_t>(items.size())};
        items.push_back({item, bounds});
        ++levelItemCounts_[home.level];
        // Never shrinks: a query grown by more than needed is only a little slower.
        levelReach_[home.level] = std::max(levelReach_[home.level], home.reach);
    }

    // The cell's last item takes the removed one's place. False when the item is not in the grid.
    bool Remove(Item item) {
        auto found = locations_.find(item);
        if (found == locations_.end()) return false;
        const Location at = found->second;
        locations_.erase(found);
        --levelItemCounts_[at.level];
        std::vector<Entry>& items = cells_[at.cell];
        if (at.position + 1 != static_cast<int32_t>(items.size())) {
            items[at.position] = items.back();
            locations_[items[at.position].item].position = at.position;
        }
        items.pop_back();
        return true;
    }

    bool Contains(Item item) const { return locations_.count(item) != 0; }
    std::size_t GetItemCount() const { return locations_.size(); }

    // Appends, without clearing `out`, every item whose bounds overlap `q` (interiors only: touching
    // along an edge is no overlap), each once. Levels come coarse to fine, and the items of a cell
    // in the cell's order.
    void Query(const TBounds2D<double>& q, std::vector<Item>& out) const {
        if (!GetBounds().Intersects(q)) return;
        for (int32_t k = 0; k < GetLevelCount(); ++k) {
            if (levelItemCounts_[k] == 0) continue;
            const double reach = levelReach_[k];
            const GridCellBlock b = GetQueryBlock(q, k, reach);
            for (int32_t row = b.y0; row <= b.y1; ++row) {
                for (int32_t column = b.x0; column <= b.x1; ++column) {
                    const std::vector<Entry>& items = cells_[CellIndex(k, column, row)];
                    if (items.empty()) continue;
                    if (CellInside(q, k, column, row, reach)) {
                        for (const Entry& e : items) out.push_back(e.item);
                    } else {
                        AppendOverlapping(items, q, out);
                    }
                }
            }
        }
    }

private:
    struct Location {
        int32_t cell;
        int32_t level;
        int32_t position;
    };

    struct Entry {
        Item item;
        TBounds2D<double> bounds;  // as they were when the item was inserted
    };

    void AppendOverlapping(const std::vector<Entry>& items, const TBounds2D<double>& q, std::vector<Item>& out) const {
        for (const Entry& e : items) {
            if (e.bounds.Intersects(q)) out.push_back(e.item);
        }
    }

    BoundsOf boundsOf_;
    std::vector<std::vector<Entry>> cells_;
    std::unordered_map<Item, Location> locations_;
    // Per level, inside the object as a query reads them at every level: the items, and the
    // farthest any of them reached from its centre, in finest cells.
    std::array<int32_t, kMaxLevelCount> levelItemCounts_{};
    std::array<double, kMaxLevelCount> levelReach_{};
};

}  // namespace talvo::render
