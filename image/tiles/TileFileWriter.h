#pragma once
// Writes the tile files of a pyramid. Each tile is encoded into buffers kept from tile to tile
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

// Encodes and writes tile files; one per thread. `option` is WriteImage's.
class TileEncoder {
public:
    TileEncoder(ImageFileFormat format, int32_t option);

    // The folder must have been prepared (TileFileWriter::PrepareFolder).
    [[nodiscard]] bool Write(const Path& path, int32_t stride, const uint8_t* firstPixel, int32_t channels,
                             int32_t width, int32_t height);

private:
    // The bytes of one encoded tile, valid until the next call; empty after a failure.
    std::span<const uint8_t> Encode(int32_t stride, const uint8_t* firstPixel, int32_t channels, int32_t width,
                                    int32_t height);

    ImageFileFormat format_;
    int32_t option_;
    PNG::FastEncoder fastPng_;
    std::vector<uint8_t> encoded_;
};

// The folders of a pyramid's tile files: cleared of stale temporaries once, synced together.
class TileFileWriter {
public:
    // Once per folder rather than once per file, since it reads the whole folder: removes the
    // temporaries that interrupted runs left there.
    void PrepareFolder(const Path& folder);
    // Syncs what was written; false when that failed.
    [[nodiscard]] bool Finish();

private:
    std::vector<Path> folders_;  // prepared; synced by Finish
};

}  // namespace talvo::image
