#pragma once
// Writes the tile files of a pyramid. Each tile is encoded into a buffer kept from tile to tile
// and written whole under a temporary name, then renamed into place; instead of syncing every
// file, Finish makes them all durable at once. A tile that a power loss before then cut short is
// found by CheckTileFile (its end is missing) and written again on the next run.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"
#include "image/png/PNGFastEncoder.h"

namespace talvo::image {

class TileFileWriter {
public:
    // `option` is WriteImage's.
    TileFileWriter(ImageFileFormat format, int32_t option);

    [[nodiscard]] bool Write(const Path& path, int32_t stride, const uint8_t* firstPixel, int32_t channels,
                             int32_t width, int32_t height);
    // Syncs what was written; false when that failed.
    [[nodiscard]] bool Finish();

private:
    // The bytes of one encoded tile, valid until the next call; empty after a failure.
    std::span<const uint8_t> Encode(int32_t stride, const uint8_t* firstPixel, int32_t channels, int32_t width,
                                    int32_t height);

    ImageFileFormat format_;
    int32_t option_;
    PNG::FastEncoder fastPng_;
    std::vector<uint8_t> encoded_;
    std::vector<Path> folders_;  // swept of stale temporaries; synced by Finish
};

}  // namespace talvo::image
