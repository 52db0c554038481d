/*
 * Makes one small pyramid level from a source file. Simple mode decodes the whole file, resizes it
 * to level 0 and steps down level by level; progressive mode streams the decoder's rows through a
 * MipPyramid. In progressive mode the decoder calls OnImageInfo once to set up the pyramid, then
 * OnRows for each row. LoadLevel then copies the pyramid's last level once all its rows are in.
 */
#include "image/tiles/MipmapLoader.h"

#include <cstring>

#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelCap.h"
#include "image/tiles/LoadAndResizeImage.h"

namespace talvo::image {

// Each row copies width × 4 bytes whatever `channels` says, and rows 0 to height - 1 must all be
// held.
ImageDataPtr CopyPyramidLevel(const MipPyramid& pyramid, int32_t level, int32_t channels) {
    const MipPyramid::Level& rows = pyramid.GetLevel(level);
    ImageDataPtr image = ImageDataPtr::Create(rows.width, rows.height, channels, ImageAllocPadding::Even);
    if (!image) return image;
    for (int32_t y = 0; y < rows.height; ++y) {
        std::memcpy(image->Row(y), pyramid.GetRow(level, y), static_cast<size_t>(rows.width) * 4);
    }
    return image;
}

ImageDataPtr MipmapLoader::LoadLevel(const Path& source, int32_t level, const std::vector<TileLayout>& levels,
                                     bool progressive, const std::atomic<bool>* cancelled) {
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) {
        log::Error("MipmapLoader::LoadLevel: level %d of %d levels for %s", level, levels.size(), source);
        return {};
    }
    if (!progressive) {
        ImageDataPtr image = LoadAndResizeImage(source, levels[0].width, levels[0].height);
        if (!image) {
            log::Error("MipmapLoader: couldn't load base image: %s", source);
            return {};
        }
        // Stepping stops once a step yields null, which is then returned.
        for (int32_t k = 1; k <= level && image; ++k) {
            image = NextMipLevel(*image, levels[static_cast<size_t>(k)].width, levels[static_cast<size_t>(k)].height);
        }
        return image;
    }
    // Only levels 0 to `level` are passed, so the pyramid's last level is the wanted one.
    MipmapLoader loader(std::vector<TileLayout>(levels.begin(), levels.begin() + level + 1));
    loader.cancelled_ = cancelled;
    // A failed decode and a failed callback both give null.
    if (!LoadImageProgressive(source, loader) || loader.failed_) return {};
    if (cancelled != nullptr && cancelled->load()) return {};
    const MipPyramid::Level& last = loader.pyramid_.GetLevel(loader.pyramid_.GetLevelCount() - 1);
    // A source that delivers fewer rows than its header announced leaves the last level
    // incomplete.
    if (!last.IsComplete()) {
        log::Error("MipmapLoader::LoadLevel: %s ended before its last row", source);
        return {};
    }
    return CopyPyramidLevel(loader.pyramid_, loader.pyramid_.GetLevelCount() - 1, loader.channels_);
}

bool MipmapLoader::OnImageInfo(const ImageFileInfo& info) {
    // AddRow appends each row after the last one, so rows must arrive once each and top to bottom.
    if (info.interlaced) {
        log::Error("Interlaced image encountered in progressive MipmapLoader");
        failed_ = true;
        return false;
    }
    if (ExceedsPixelCap(info.width, info.height)) {
        log::Error("MipmapLoader::OnImageInfo: %d x %d is larger than %d pixels", info.width, info.height,
                   kMaxImagePixels);
        failed_ = true;
        return false;
    }
    channels_ = info.channels;
    // Pyramid level 0 is the source at its own size, and every level starts as a sliding window.
    std::vector<MipPyramid::LevelSpec> specs{{info.width, info.height, 0}};
    for (const TileLayout& layout : levels_) {
        // A level of the size of the one before holds the same rows: no copy.
        if (layout.width != specs.back().width || layout.height != specs.back().height) {
            specs.push_back({layout.width, layout.height, 0});
        }
    }
    // The last level keeps every row so CopyPyramidLevel can read it whole.
    specs.back().keepRows = specs.back().height;
    if (!pyramid_.Init(specs)) {
        log::Error("MipmapLoader::OnImageInfo: cannot build levels of a %d x %d image", info.width, info.height);
        failed_ = true;
        return false;
    }
    return true;
}

bool MipmapLoader::OnRows(const uint8_t* row) {
    // Returning false makes the decoder stop at this row.
    if (cancelled_ != nullptr && cancelled_->load(std::memory_order_relaxed)) return false;
    pyramid_.AddRow(row);
    return true;
}

}  // namespace talvo::image
