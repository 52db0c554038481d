#pragma once
// Makes one small level of a pyramid from its source file: simple mode decodes the whole source,
// resizes it to level 0 and halves down; progressive mode feeds the decoder's rows into a
// MipPyramid and never holds the full-size picture (it cannot take interlaced sources).

#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/path/Path.h"
#include "image/codecs/ImageLoader.h"
#include "image/tiles/MipPyramid.h"
#include "image/tiles/TileLayout.h"

namespace talvo::image {

// A copy of a level whose rows are all held (straight colour, padding 1); null when it cannot be allocated.
[[nodiscard]] ImageDataPtr CopyPyramidLevel(const MipPyramid& pyramid, int32_t level, int32_t channels);

class MipmapLoader final : public ImageLoaderCallbacks {
public:
    // Level `level` of `levels` (levels 0 to level; only their sizes count), straight colour,
    // padding 1. Null (logged) on failure; null too once `cancelled` is set (the progressive
    // decode stops at its next row).
    [[nodiscard]] static ImageDataPtr LoadLevel(const Path& source, int32_t level, const std::vector<TileLayout>& levels,
                                                bool progressive, const std::atomic<bool>* cancelled = nullptr);

    bool OnImageInfo(const ImageFileInfo& info) override;
    bool OnRows(const uint8_t* row) override;

private:
    explicit MipmapLoader(std::vector<TileLayout> levels) : levels_(std::move(levels)) {}

    MipPyramid pyramid_;
    std::vector<TileLayout> levels_;
    int32_t channels_ = 4;
    bool failed_ = false;
    const std::atomic<bool>* cancelled_ = nullptr;
};

}  // namespace talvo::image
