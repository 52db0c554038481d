#pragma once
// A hierarchical spatial grid of items (entity or object pointers) keyed by their bounds, for asking
// which items overlap a region. Each item sits in the finest cell that holds its whole bounds
// (SpatialGridLayout); insertion and removal are constant time.
//
// The grid does not watch its items: it keeps the bounds an item had when inserted, next to the item
// in its cell, and queries test those (so a query reads contiguous memory instead of visiting every
// item). When an item's bounds change, the owner inserts it again before the next query. An item
// whose bounds lie outside the grid is clamped into the border cells, so queries that overlap the
// grid still find it, though less cheaply, until the owner builds a larger grid.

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
        const GridCellRange r = GetCellRange(bounds);
        const int32_t cell = CellIndex(r.level, r.column, r.row);
        std::vector<Entry>& items = cells_[cell];
        locations_[item] = {cell, static_cast<int32_t>(items.size())};
        items.push_back({item, bounds});
    }

    // The cell's last item takes the removed one's place. False when the item is not in the grid.
    bool Remove(Item item) {
        auto found = locations_.find(item);
        if (found == locations_.end()) return false;
        const Location at = found->second;
        locations_.erase(found);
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
    // along an edge is no overlap), each once. Items of a cell come in the cell's order.
    void Query(const TBounds2D<double>& q, std::vector<Item>& out) const {
        if (!GetBounds().Intersects(q)) return;
        const GridCellRange r = GetCellRange(q);
        const int32_t finest = GetLevelCount() - 1;
        // The covered range, coarse to fine: only its border cells can hold items reaching outside q.
        for (int32_t k = r.level; k <= finest; ++k) {
            const int32_t s = finest - k;
            const int32_t cx0 = r.x0 >> s, cx1 = r.x1 >> s;
            const int32_t cy0 = r.y0 >> s, cy1 = r.y1 >> s;
            for (int32_t row = cy0; row <= cy1; ++row) {
                for (int32_t column = cx0; column <= cx1; ++column) {
                    const std::vector<Entry>& items = cells_[CellIndex(k, column, row)];
                    if (row == cy0 || row == cy1 || column == cx0 || column == cx1) {
                        AppendOverlapping(items, q, out);
                    } else {
                        for (const Entry& e : items) out.push_back(e.item);
                    }
                }
            }
        }
        // Items of the ancestors are larger than the range's cell and may or may not reach q.
        for (int32_t k = r.level - 1; k >= 0; --k) {
            const int32_t s = r.level - k;
            AppendOverlapping(cells_[CellIndex(k, r.column >> s, r.row >> s)], q, out);
        }
    }

private:
    struct Location {
        int32_t cell;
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
};

}  // namespace talvo::render
