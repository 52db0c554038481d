#pragma once
// Writes the tile files of a pyramid. Each tile is encoded into buffers kept from tile to tile
// and written whole under a temporary name, then renamed into place, unsynced: the tiles are a
// cache, and a tile that a power loss cut short or emptied is found by CheckTileFile (its end is
// missing) and written again when the pyramid is next made. Syncing them would make the job wait
// for every dirty page of the file system, other programs' too.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"
#include "image/jpeg/JPEGWriter.h"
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
    JPEG::ReusableEncoder jpeg_;
    std::vector<uint8_t> encoded_;
};

// The folders of a pyramid's tile files, each cleared of stale temporaries once.
class TileFileWriter {
public:
    // Once per folder rather than once per file, since it reads the whole folder: removes the
    // temporaries that interrupted runs left there.
    void PrepareFolder(const Path& folder);

private:
    std::vector<Path> folders_;  // prepared
};

}  // namespace talvo::image
