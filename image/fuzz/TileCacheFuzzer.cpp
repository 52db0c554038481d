// libFuzzer target: tile files read back from the tile cache on a later run. The input becomes the
// cached single-tile file of a small level, which LoadMipmapCached must either take, or refuse and
// make again from a source that is missing here, and which the static-level loader packs into a
// level block of a level count up to ten (past the eight the header holds). The level's size is
// the file's own half the time, so the accepting road is taken too. Whatever comes back must be
// a consistent block.

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/tiles/MipmapJobs.h"
#include "image/tiles/TileFiles.h"
#include "image/tiles/TilePaths.h"

namespace {

std::string g_folder;

void CheckBlock(const talvo::render::MipmapLoaderJobResult& result) {
    if (result.IsFailed()) return;
    volatile uint32_t sum = 0;
    for (int32_t i = 0; i < result.GetLevelCount(); ++i) {
        const talvo::image::ImageData* level = result.GetLevelImage(i);
        if (level->width > level->allocWidth || level->height > level->allocHeight) std::abort();
        if (reinterpret_cast<const uint8_t*>(level) + 24 + int64_t{level->stride} * level->allocHeight >
            result.GetBlock() + result.GetSize()) {
            std::abort();
        }
        for (int32_t y = 0; y < level->height; ++y) sum = sum + level->Row(y)[level->width * 4 - 1];
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    char pattern[] = "/tmp/talvo-tilefuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    g_folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace talvo;
    if (size < 1 || size > 1 << 20) return 0;
    const auto length = static_cast<int32_t>(size);
    uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;

    image::ImageFileFormat format = static_cast<image::ImageFileFormat>(hash % 3);
    int32_t width = 1 + static_cast<int32_t>((hash >> 8) & 0xff);
    int32_t height = 1 + static_cast<int32_t>((hash >> 16) & 0xff);
    const int32_t levelCount = static_cast<int32_t>((hash >> 24) % 11);
    if (const image::ImageLoader* loader = image::ProbeImageLoader(data, length)) {
        image::ImageFileInfo info;
        MemoryStream header(data, length);
        if (loader->GetImageInfo(header, info)) {
            // Huge declared pictures would only measure the allocator; their limits are unit-tested.
            if (int64_t{info.width} * info.height > (int64_t{1} << 22)) return 0;
            format = info.format == image::ImageFileFormat::GIF ? image::ImageFileFormat::PNG : info.format;
            if ((hash & 1) != 0) {
                width = info.width;
                height = info.height;
            }
        }
    }
    const uint8_t* file = data;

    const Path folder(Root::None, g_folder);
    const Path tile = image::TileFilePath(folder, 1, 0, format);
    if (FileSystem::Get().WriteFile(tile, file, length) != length) return 0;
    (void)image::CheckTileFile(tile, width, height);

    const std::atomic<bool> notCancelled{false};
    render::SmallMipmapLoaderJobInput input{.level = 1,
                                            .levelCount = levelCount,
                                            .format = format,
                                            .flags = render::MipmapLoadFlags::SkipCacheWrite,
                                            .source = Path(Root::None, g_folder + "/missing-source.png"),
                                            .cacheFolder = folder,
                                            .levels = {image::TileLayout(width * 2, height * 2, 512, 8),
                                                       image::TileLayout(width, height, 512, 8)}};
    CheckBlock(render::LoadMipmapCached(input, notCancelled));
    CheckBlock(render::MipmapLoaderJob::Execute({.path = tile, .levelCount = levelCount}, notCancelled));
    return 0;
}
