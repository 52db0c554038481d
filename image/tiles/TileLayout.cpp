/*
 * Holds the tile arithmetic of one mip level. The constructor derives tilesX and tilesY from the
 * level size, tile size and border, and every other method works from those counts and Step. A
 * tile's rectangle is its column and row times Step, clipped at the level's edge, and the pixel
 * and position lookups invert that. The range queries map a float rectangle to the tiles it
 * touches: through TileIndexOf for a plain level, or through WrapEdge when the level repeats,
 * which first splits each edge into a repetition number and a position inside the image.
 */
#include "image/tiles/TileLayout.h"

#include <algorithm>
#include <cmath>

namespace talvo::image {
namespace {

// Tile column (row) of a position: divided by the step in single precision, truncated, clamped.
int32_t TileIndexOf(float position, int32_t border, int32_t step, int32_t tiles) {
    // Example with border 2 and Step 252: position 600 gives trunc(598 / 252) = 2. Position 1
    // gives a small negative quotient, which lands on 0.
    const float t = std::trunc((position - static_cast<float>(border)) / static_cast<float>(step));
    // A NaN quotient fails the comparison, so it also lands on column 0.
    if (!(t > 0.0f)) return 0;  // also NaN
    // std::max keeps a layout with no tiles at 0 rather than -1.
    if (t >= static_cast<float>(tiles - 1)) return std::max(tiles - 1, 0);
    return static_cast<int32_t>(t);
}

// The repetition an edge falls in, and its tile column (row) inside that repetition.
struct WrappedEdge {
    int64_t repetition = 0;
    int32_t tile = 0;
};

WrappedEdge WrapEdge(float position, int32_t size, int32_t border, int32_t step, int32_t tiles) {
    // floor, not truncation, so a negative edge falls in the repetition before it: -10 in a
    // 1000-pixel level gives repetition -1 and inside 990.
    const float repetition = std::floor(position / static_cast<float>(size));
    const float inside = position - repetition * static_cast<float>(size);
    // Repetition numbers of absurd rectangles stay within what the counts can hold.
    const float bounded = std::clamp(repetition, -1.0e6f, 1.0e6f);
    return {static_cast<int64_t>(bounded), TileIndexOf(inside, border, step, tiles)};
}

// Saturates rather than wraps when a 64-bit tile count leaves the 32-bit range.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

TileLayout::TileLayout(int32_t w, int32_t h, int32_t size, int32_t b)
    : width(w), height(h), tileSize(size), border(b) {
    // Example: width 1000, tileSize 256, border 2 and Step 252 give (1000 - 1 - 4) / 252 + 1 = 4
    // columns, the last starting at 756 and clipped to 244 pixels. A level no wider than its
    // borders gives a quotient of 0 and so one column.
    tilesX = std::max((width - 1 - 2 * border) / Step() + 1, 1);
    tilesY = std::max((height - 1 - 2 * border) / Step() + 1, 1);
}

TileLayout::TileLayout(int32_t w, int32_t h) : width(w), height(h), tileSize(std::max(w, h)), border(0), tilesX(1), tilesY(1) {}

int32_t TileLayout::Step() const {
    return std::max(tileSize - 2 * border, 1);
}

// Default-built layouts have tilesX 0, and this guard avoids dividing by it. With tilesX 4, tile 9
// is column 1, row 2.
glm::ivec2 TileLayout::GetTileColRow(int32_t tile) const {
    if (tilesX <= 0) return {0, 0};
    return {tile % tilesX, tile / tilesX};
}

Rect2i TileLayout::GetTileRect(int32_t tile) const {
    const glm::ivec2 cr = GetTileColRow(tile);
    const int32_t x = cr.x * Step();
    const int32_t y = cr.y * Step();
    return {x, y, std::min(x + tileSize, width) - x, std::min(y + tileSize, height) - y};
}

// Trims the border only on sides shared with a neighbour, so the image edges stay covered. In the
// 1000-pixel layout, column 1's [252, 508) becomes [254, 506), column 2's becomes [506, 758) and
// column 3's [756, 1000) becomes [758, 1000).
Rect2i TileLayout::GetTileContentRect(int32_t tile) const {
    const glm::ivec2 cr = GetTileColRow(tile);
    Rect2i r = GetTileRect(tile);
    if (cr.x > 0) {
        r.x += border;
        r.width -= border;
    }
    if (cr.x < tilesX - 1) r.width -= border;
    if (cr.y > 0) {
        r.y += border;
        r.height -= border;
    }
    if (cr.y < tilesY - 1) r.height -= border;
    return r;
}

Rect2i TileLayout::GetTileContentRectInTile(int32_t tile) const {
    const glm::ivec2 cr = GetTileColRow(tile);
    const Rect2i content = GetTileContentRect(tile);
    return {cr.x > 0 ? border : 0, cr.y > 0 ? border : 0, content.width, content.height};
}

int32_t TileLayout::GetTileAt(int32_t x, int32_t y) const {
    // The first border strip belongs to tile 0 and the last one to the last column. In between, x
    // minus the border, divided by Step, gives the column: x 254 gives 252 / 252 = 1 and x 253
    // gives 0, matching the content rectangles.
    const int32_t col = x < width - border ? std::clamp((x - (x >= border ? border : 0)) / Step(), 0, tilesX - 1) : tilesX - 1;
    const int32_t row = y < height - border ? std::clamp((y - (y >= border ? border : 0)) / Step(), 0, tilesY - 1) : tilesY - 1;
    return col + row * tilesX;
}

glm::ivec2 TileLayout::GetTileCoordAt(float x, float y) const {
    return {TileIndexOf(x, border, Step(), tilesX), TileIndexOf(y, border, Step(), tilesY)};
}

TileRange TileLayout::GetTileRange(const TileRect& r, bool wrap) const {
    const float rw = r.right - r.left;
    const float rh = r.bottom - r.top;
    // A rectangle at least the level's size covers every tile, with or without wrap; a negative
    // extent touches none.
    if (rw >= static_cast<float>(width) && rh >= static_cast<float>(height)) return {0, 0, tilesX, tilesY};
    if (rw < 0.0f || rh < 0.0f) return {};
    if (!wrap) {
        const int32_t c0 = TileIndexOf(r.left, border, Step(), tilesX);
        const int32_t c1 = TileIndexOf(r.right, border, Step(), tilesX);
        const int32_t r0 = TileIndexOf(r.top, border, Step(), tilesY);
        const int32_t r1 = TileIndexOf(r.bottom, border, Step(), tilesY);
        return {c0, r0, c1 - c0 + 1, r1 - r0 + 1};
    }
    const WrappedEdge left = WrapEdge(r.left, width, border, Step(), tilesX);
    const WrappedEdge right = WrapEdge(r.right, width, border, Step(), tilesX);
    const WrappedEdge top = WrapEdge(r.top, height, border, Step(), tilesY);
    const WrappedEdge bottom = WrapEdge(r.bottom, height, border, Step(), tilesY);
    // Counts columns across the repetitions the rectangle spans, capped at tilesX because the
    // caller wraps indices. With tilesX 4 and width 1000, left 900 (tile 3, repetition 0) to right
    // 1100 (tile 0, repetition 1) gives 0 + 4 - 3 + 1 = 2, so tiles 3 and 0.
    const int64_t columns = right.tile + int64_t{tilesX} * (right.repetition - left.repetition) - left.tile + 1;
    const int64_t rows = bottom.tile + int64_t{tilesY} * (bottom.repetition - top.repetition) - top.tile + 1;
    return {left.tile, top.tile, Clamp32(std::min<int64_t>(columns, tilesX)), Clamp32(std::min<int64_t>(rows, tilesY))};
}

TileRange TileLayout::GetWrappedTileRange(const TileRect& r) const {
    if (r.left > r.right || r.top > r.bottom) return {};
    const WrappedEdge left = WrapEdge(r.left, width, border, Step(), tilesX);
    const WrappedEdge right = WrapEdge(r.right, width, border, Step(), tilesX);
    const WrappedEdge top = WrapEdge(r.top, height, border, Step(), tilesY);
    const WrappedEdge bottom = WrapEdge(r.bottom, height, border, Step(), tilesY);
    // Tiles are numbered on without wrapping. Left -10 falls in tile 3 of repetition -1, so x0 = 3
    // - 4 = -1, and right 300 (tile 1) then gives three columns, -1 to 1.
    const int64_t x0 = left.tile + int64_t{tilesX} * left.repetition;
    const int64_t y0 = top.tile + int64_t{tilesY} * top.repetition;
    return {Clamp32(x0), Clamp32(y0), Clamp32(right.tile + int64_t{tilesX} * right.repetition - x0 + 1),
            Clamp32(bottom.tile + int64_t{tilesY} * bottom.repetition - y0 + 1)};
}

bool IsStaticLevel(int32_t index, const TileLayout& layout, int32_t levelCount) {
    if (index == levelCount - 1) return true;
    // For a 256-pixel level laid out as one tile, this holds from level 2 on. Levels 0 and 1 stay
    // tile files unless one of them is the last.
    return index >= 2 && std::max(layout.width, layout.height) <= 256 && layout.GetTileCount() == 1;
}

int32_t FindFirstStaticLevel(const std::vector<TileLayout>& layouts) {
    const auto count = static_cast<int32_t>(layouts.size());
    for (int32_t i = 0; i < count; ++i) {
        if (IsStaticLevel(i, layouts[static_cast<size_t>(i)], count)) return i;
    }
    return 0;
}

}  // namespace talvo::image
