#pragma once
// The body every decoder fuzzer shares: the header, the whole picture and the row stream of one
// format's decoder, all from memory through the registry. Pictures above 2^22 pixels only have
// their header read, so each input stays fast; those above the pixel cap also go down the roads
// that must refuse them from the header alone, before anything of their size is allocated or
// decoded: the whole picture, and a pyramid's row-by-row road (level and tiles from a file), where
// a picture is never held whole and only the cap stops it. A road that does not refuse shows as
// an out-of-memory report or a time-out.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelCap.h"
#include "image/tiles/MipLevels.h"
#include "image/tiles/MipmapLoader.h"
#include "image/tiles/MipmapWriter.h"
#include "image/tiles/TilePaths.h"

namespace talvo::image::fuzz {

inline constexpr int64_t kMaxFuzzPixels = int64_t{1} << 22;

// A folder of the process's own for the files the pyramid road reads and writes.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/talvo-decodefuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        std::string made = pattern;
        static std::string removed;
        removed = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return made;
    }();
    return folder;
}

inline void TakeOverCapRoads(const ImageLoader& loader, const uint8_t* data, int32_t length, const ImageFileInfo& info) {
    MemoryStream whole(data, length);
    ImageFile image;
    (void)loader.LoadFromMemory(whole, image, ImageAllocPadding::Even);

    const Path folder(Root::None, ScratchFolder());
    const Path source(Root::None, ScratchFolder() + "/source");
    if (FileSystem::Get().WriteFile(source, data, length) != length) return;
    const std::vector<TileLayout> levels =
        ComputeLevelLayouts(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height), {});
    if (levels.empty()) return;
    (void)MipmapLoader::LoadLevel(source, static_cast<int32_t>(levels.size()) - 1, levels, true);
    MipmapWriter writer(source, levels, ImageFileFormat::PNG, true, 0,
                        [&folder](const Path&, int32_t level, int32_t tile, ImageFileFormat format) {
                            return TileFilePath(folder, level, tile, format);
                        });
    (void)writer.WriteAll();
}

inline int DecodeOneInput(ImageFileFormat format, const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const ImageLoader* loader = GetImageLoader(format);
    const auto length = static_cast<int32_t>(size);
    ImageFileInfo info;
    MemoryStream header(data, length);
    if (!loader->GetImageInfo(header, info)) return 0;
    if (ExceedsPixelCap(info.width, info.height)) TakeOverCapRoads(*loader, data, length, info);
    if (int64_t{info.width} * info.height > kMaxFuzzPixels) return 0;

    MemoryStream whole(data, length);
    ImageFile image;
    if (loader->LoadFromMemory(whole, image, ImageAllocPadding::Even) && image.data) {
        // Touch every decoded byte so that uninitialised or stray memory shows.
        volatile uint32_t sum = 0;
        for (int32_t y = 0; y < image.data->height; ++y) {
            for (int32_t x = 0; x < image.data->width * 4; ++x) sum = sum + image.data->Row(y)[x];
        }
    }

    MemoryStream rows(data, length);
    int32_t width = 0;
    int32_t count = 0;
    InlineImageLoaderCallbacks callbacks(
        [&](const ImageFileInfo& read) {
            width = read.width;
            return int64_t{read.width} * read.height <= kMaxFuzzPixels;
        },
        [&](const uint8_t* row) {
            volatile uint8_t last = width > 0 ? row[width * 4 - 1] : 0;
            (void)last;
            return ++count < 1 << 16;
        });
    loader->LoadProgressive(rows, callbacks);
    return 0;
}

}  // namespace talvo::image::fuzz
