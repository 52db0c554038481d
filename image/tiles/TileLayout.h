#pragma once
// The tiling of one mip level: square tiles of tileSize pixels that overlap their neighbours by
// 2 x border, numbered row by row, and all the arithmetic on them (tile rectangles, the tile under
// a pixel, the tiles a rectangle touches with or without the image repeating). Also the rule that
// splits a pyramid into dynamic levels (tile files) and static levels (small, held in memory).

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/types/IntegerGeometry.h"

namespace talvo::image {

// First column and row, and how many of each.
struct TileRange {
    int32_t x = 0;
    int32_t y = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    bool operator==(const TileRange&) const = default;
};

// A rectangle in level pixels, as floats: left, top, right, bottom.
struct TileRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct TileLayout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileSize = 0;
    int32_t border = 0;
    int32_t tilesX = 0;
    int32_t tilesY = 0;

    TileLayout() = default;
    TileLayout(int32_t width, int32_t height, int32_t tileSize, int32_t border);
    // One tile holding the whole image, without border.
    TileLayout(int32_t width, int32_t height);

    // Distance between the left (top) edges of neighbouring tiles; at least 1, so a layout
    // described from outside with a border too large for its tiles never divides by zero.
    int32_t Step() const;
    int32_t GetTileCount() const { return tilesX * tilesY; }
    bool IsMultiTile() const { return GetTileCount() > 1; }
    glm::ivec2 GetTileColRow(int32_t tile) const;
    // The tile image, borders included.
    Rect2i GetTileRect(int32_t tile) const;
    // The part of the level the tile is responsible for; the content rectangles partition the level.
    Rect2i GetTileContentRect(int32_t tile) const;
    // The same rectangle in the tile image's own coordinates.
    Rect2i GetTileContentRectInTile(int32_t tile) const;
    int32_t GetTileAt(int32_t x, int32_t y) const;
    glm::ivec2 GetTileCoordAt(float x, float y) const;
    // With wrap the level repeats every width and height pixels; the caller visits column
    // (x + j) mod tilesX and row (y + i) mod tilesY.
    TileRange GetTileRange(const TileRect& rect, bool wrap) const;
    // Unbounded tile coordinates across repetitions of the image.
    TileRange GetWrappedTileRange(const TileRect& rect) const;

    bool operator==(const TileLayout&) const = default;
};

// Whether level `index` of a pyramid of `levelCount` levels is static: from level 2 on, at most 256
// pixels on its larger side and a single tile; the last level is static in any case.
bool IsStaticLevel(int32_t index, const TileLayout& layout, int32_t levelCount);
// The lowest-numbered static level; 0 for an empty list.
int32_t FindFirstStaticLevel(const std::vector<TileLayout>& layouts);

}  // namespace talvo::image
