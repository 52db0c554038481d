#include "image/tiles/MipmapJobs.h"

#include "foundation/clock/Clock.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/tiles/MipmapLoader.h"
#include "image/tiles/MipmapWriter.h"
#include "image/tiles/TileFiles.h"
#include "image/tiles/TilePaths.h"

namespace talvo::render {
namespace {

int64_t SourceSize(const Path& path) {
    const int64_t size = FileSystem::Get().GetFileSize(path);
    return size < 0 ? 0 : size;
}

// A cache file that decodes to the wanted size; null for a damaged one.
image::ImageDataPtr LoadCacheFile(const Path& file, int32_t width, int32_t height) {
    image::ImageDataPtr image = image::LoadImage(file, image::ImageAllocPadding::Even);
    if (image && (image->width != width || image->height != height)) image.reset();
    return image;
}

}  // namespace

MipmapLoaderJobResult MipmapLoaderJob::Execute(Input input, const std::atomic<bool>&) {
    const double t0 = Clock::NowMs();
    image::ImageDataPtr image;
    if (FileSystem::Get().Exists(input.path)) image = image::LoadImage(input.path, image::ImageAllocPadding::Even);
    MipmapLoaderJobResult result = MipmapLoaderJobResult::MakeSmallLevels(image.get(), input.levelCount);
    result.SetElapsed(Clock::NowMs() - t0);
    result.SetSourceSize(SourceSize(input.path));
    return result;
}

JobInputDescription MipmapLoaderJob::Describe(const Input& input) {
    return {"imgPath", input.path.ToNativeString()};
}

MipmapLoaderJobResult LoadMipmapCached(const SmallMipmapLoaderJobInput& input, const std::atomic<bool>&) {
    const double t0 = Clock::NowMs();
    if (input.level < 0 || static_cast<size_t>(input.level) >= input.levels.size()) {
        log::Error("LoadMipmapCached: level %d of %d levels for %s", input.level, input.levels.size(), input.source);
        return {};
    }
    const image::TileLayout& layout = input.levels[static_cast<size_t>(input.level)];
    const Path cacheFile = image::TileFilePath(input.cacheFolder, input.level, 0, input.format);
    image::ImageDataPtr image;
    if (FileSystem::Get().Exists(cacheFile)) {
        image = LoadCacheFile(cacheFile, layout.width, layout.height);
        // A damaged cache file is made again from the source below and overwritten.
        if (!image) log::Error("LoadMipmapCached: cache file %s is damaged; making it again", cacheFile);
    }
    if (!image) {
        image = image::MipmapLoader::LoadLevel(input.source, input.level, input.levels,
                                               (input.flags & kMipmapProgressive) != 0);
        const bool reload = (input.flags & kMipmapReloadAfterWrite) != 0;
        if (!image) {
            log::Error("LoadMipmapCached: couldn't generate mipmap %d for %s", input.level, input.source);
        } else if ((input.flags & kMipmapSkipCacheWrite) == 0 || reload) {
            if (!image::WriteImageRect(*image, 0, 0, image->width, image->height, cacheFile, input.format, 0)) {
                // Not fatal: the level is in memory; the next run makes it again.
                log::Warn("LoadMipmapCached: couldn't write cache file %s", cacheFile);
            }
            if (reload) {
                image = LoadCacheFile(cacheFile, layout.width, layout.height);
                if (!image) log::Error("LoadMipmapCached: couldn't read back cache file %s", cacheFile);
            }
        }
    }
    MipmapLoaderJobResult result = MipmapLoaderJobResult::MakeSmallLevels(image.get(), input.levelCount);
    result.SetElapsed(Clock::NowMs() - t0);
    result.SetSourceSize(SourceSize(input.source));
    return result;
}

JobInputDescription SmallMipmapLoaderJob::Describe(const Input& input) {
    return {"filePath_", input.source.ToNativeString()};
}

MipmapWriterJobResult MipmapWriterJob::Execute(Input input, const std::atomic<bool>& cancelled) {
    MipmapWriterJobResult result;
    result.sourceSize = SourceSize(input.source);
    const double t0 = Clock::NowMs();
    bool allSound = true;
    for (size_t level = 0; level < input.levels.size(); ++level) {
        const image::TileLayout& layout = input.levels[level];
        result.levelOffsets.push_back(static_cast<int32_t>(result.tilePaths.size()));
        for (int32_t tile = 0; tile < layout.GetTileCount(); ++tile) {
            result.tilePaths.push_back(
                image::TileFilePath(input.tileFolder, static_cast<int32_t>(level), tile, input.format));
            if (allSound) {
                const Rect2i rect = layout.GetTileRect(tile);
                allSound = image::CheckTileFile(result.tilePaths.back(), rect.width, rect.height) ==
                           image::TileFileState::Sound;
            }
        }
    }
    result.failed = false;
    if (!allSound) {
        const Path folder = input.tileFolder;
        image::MipmapWriter writer(input.source, input.levels, input.format, input.progressive,
                                   image::kWriteOptionFast,
                                   [folder](const Path&, int32_t level, int32_t tile, image::ImageFileFormat format) {
                                       return image::TileFilePath(folder, level, tile, format);
                                   });
        while (!cancelled.load() && !writer.IsDone()) writer.WriteNext();
        if (writer.IsDone() && writer.Succeeded()) {
            if (input.deleteSource && !FileSystem::Get().DeleteFile(input.source)) {
                log::Warn("MipmapWriterJob::Execute: couldn't delete processed file '%s'", input.source);
            }
        } else {
            result.failed = true;
        }
    }
    result.elapsed = Clock::NowMs() - t0;
    return result;
}

JobInputDescription MipmapWriterJob::Describe(const Input& input) {
    return DescribeFilePath(input.source);
}

}  // namespace talvo::render
