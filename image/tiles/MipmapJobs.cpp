/*
 * Runs the mipmap jobs on a worker thread: loading packed small levels from an image file, making
 * one static level from the source through its single-tile cache file, and writing every tile of
 * the tile levels. The writer job first lists each tile's path and checks the files in order until
 * one is not sound; only then does it run a MipmapWriter, which can also make the static level
 * from the same decode. Parts go out through partReady as they come: the static levels once, and
 * each finished tile level except the last one, which the job's result brings. The source is
 * deleted only after a writer run that succeeded.
 */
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
    // A failed size query, reported as negative, counts as 0.
    return size < 0 ? 0 : size;
}

// A cache file that decodes to the wanted size; null for a damaged one.
image::ImageDataPtr LoadCacheFile(const Path& file, int32_t width, int32_t height) {
    image::ImageDataPtr image = image::LoadImage(file, image::ImageAllocPadding::Even);
    // A decoded file whose size differs from the layout is treated as damaged.
    if (image && (image->width != width || image->height != height)) image.reset();
    return image;
}

bool HasStaticLevel(const SmallMipmapLoaderJobInput& input) {
    // An out-of-range level is logged, and the caller returns an empty result.
    if (input.level >= 0 && static_cast<size_t>(input.level) < input.levels.size()) return true;
    log::Error("LoadMipmapCached: level %d of %d levels for %s", input.level, input.levels.size(), input.source);
    return false;
}

Path StaticCacheFile(const SmallMipmapLoaderJobInput& input) {
    // The static level is a single tile, so tile index 0.
    return image::TileFilePath(input.cacheFolder, input.level, 0, input.format);
}

// The static level's cache file when it is there and sound, else null.
image::ImageDataPtr LoadStaticCacheFile(const SmallMipmapLoaderJobInput& input) {
    const Path cacheFile = StaticCacheFile(input);
    // A missing file is not an error: null is returned without a log.
    if (!FileSystem::Get().Exists(cacheFile)) return {};
    const image::TileLayout& layout = input.levels[static_cast<size_t>(input.level)];
    image::ImageDataPtr image = LoadCacheFile(cacheFile, layout.width, layout.height);
    // A damaged cache file is made again from the source and overwritten.
    if (!image) log::Error("LoadMipmapCached: cache file %s is damaged; making it again", cacheFile);
    return image;
}

// Writes a freshly made static level to its cache file as the flags ask; returns the level to use.
image::ImageDataPtr StoreStaticCacheFile(const SmallMipmapLoaderJobInput& input, image::ImageDataPtr image) {
    const bool reload = HasFlag(input.flags, MipmapLoadFlags::ReloadAfterWrite);
    // SkipCacheWrite holds only without ReloadAfterWrite; with both flags set, the file is still
    // written so it can be read back.
    if (!image || (HasFlag(input.flags, MipmapLoadFlags::SkipCacheWrite) && !reload)) return image;
    const Path cacheFile = StaticCacheFile(input);
    if (!image::WriteImageRect(*image, 0, 0, image->width, image->height, cacheFile, input.format, 0)) {
        // Not fatal: the level is in memory; the next run makes it again.
        log::Warn("LoadMipmapCached: couldn't write cache file %s", cacheFile);
    }
    // On reload, the result is what the file decodes to. If the read fails, the result is null
    // even though the level was made.
    if (reload) {
        const image::TileLayout& layout = input.levels[static_cast<size_t>(input.level)];
        image = LoadCacheFile(cacheFile, layout.width, layout.height);
        if (!image) log::Error("LoadMipmapCached: couldn't read back cache file %s", cacheFile);
    }
    return image;
}

MipmapLoaderJobResult MakeStaticLevels(const SmallMipmapLoaderJobInput& input, image::ImageData* image, double t0) {
    // Elapsed time counts from the caller's t0, so it includes loading or decoding.
    MipmapLoaderJobResult result = MipmapLoaderJobResult::MakeSmallLevels(image, input.levelCount);
    result.SetElapsed(Clock::NowMs() - t0);
    result.SetSourceSize(SourceSize(input.source));
    return result;
}

}  // namespace

// Cancellation is not checked. A missing file leaves image null, and the result is made from that
// null image.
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

MipmapLoaderJobResult LoadMipmapCached(const SmallMipmapLoaderJobInput& input, const std::atomic<bool>& cancelled) {
    const double t0 = Clock::NowMs();
    // A bad level gives a default result.
    if (!HasStaticLevel(input)) return {};
    image::ImageDataPtr image = LoadStaticCacheFile(input);
    if (!image) {
        image = image::MipmapLoader::LoadLevel(input.source, input.level, input.levels,
                                               HasFlag(input.flags, MipmapLoadFlags::Progressive), &cancelled);
        // A cancelled decode returns an empty result and writes no cache file.
        if (cancelled.load()) return {};
        if (!image) log::Error("LoadMipmapCached: couldn't generate mipmap %d for %s", input.level, input.source);
        // A null image passes through StoreStaticCacheFile unchanged.
        image = StoreStaticCacheFile(input, std::move(image));
    }
    return MakeStaticLevels(input, image.get(), t0);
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
        // The offset is recorded before the level's tiles: levels of 6 and 2 tiles give offsets 0
        // and 6 over eight paths.
        result.levelOffsets.push_back(static_cast<int32_t>(result.tilePaths.size()));
        for (int32_t tile = 0; tile < layout.GetTileCount(); ++tile) {
            result.tilePaths.push_back(
                image::TileFilePath(input.tileFolder, static_cast<int32_t>(level), tile, input.format));
            // After the first unsound tile the rest go unchecked, since the writer will run
            // anyway.
            if (allSound) {
                const Rect2i rect = layout.GetTileRect(tile);
                allSound = image::CheckTileFile(result.tilePaths.back(), rect.width, rect.height) ==
                           image::TileFileState::Sound;
            }
        }
    }
    // The struct starts as failed; it is cleared here so that only the checks below set it again.
    result.failed = false;
    const SmallMipmapLoaderJobInput* small = input.staticLevels ? &*input.staticLevels : nullptr;
    // The static level must be the one right after the last tile level: with 3 tile levels,
    // small->level must be 3.
    if (small != nullptr && (!HasStaticLevel(*small) || static_cast<size_t>(small->level) != input.levels.size())) {
        log::Error("MipmapWriterJob::Execute: static level %d does not follow the %d tile levels of '%s'",
                   small->level, input.levels.size(), input.source);
        result.failed = true;
        return result;
    }
    // The static levels go to the owner as soon as they are there: from their cache file at once,
    // or from the decode before any tile is written.
    auto handOverStatic = [&](const image::ImageDataPtr& level) {
        // Hands over at most once. A null level, no partReady, or cancellation leaves the levels
        // for the result.
        if (!level || !input.partReady || result.staticLevelsHandedOver || cancelled.load()) return;
        result.staticLevelsHandedOver =
            input.partReady({.level = -1, .staticLevels = MakeStaticLevels(*small, level.get(), t0)});
    };
    image::ImageDataPtr staticLevel = small != nullptr ? LoadStaticCacheFile(*small) : image::ImageDataPtr{};
    // A sound cache file is handed over before any tile work starts.
    handOverStatic(staticLevel);
    bool written = false;
    if (!allSound) {
        const Path folder = input.tileFolder;
        image::MipmapWriter writer(input.source, input.levels, input.format, input.progressive,
                                   image::kWriteOptionFast,
                                   [folder](const Path&, int32_t level, int32_t tile, image::ImageFileFormat format) {
                                       return image::TileFilePath(folder, level, tile, format);
                                   });
        writer.SetEncodeHelpers(input.encodeHelpers);
        writer.SetCancelFlag(&cancelled);
        // The writer makes the static level only when one is asked for and no sound cache file was
        // found.
        const bool makeStatic = small != nullptr && !staticLevel;
        if (makeStatic) writer.AlsoMakeLevel(small->levels[static_cast<size_t>(small->level)]);
        // The level written last comes with the completion.
        int32_t levelsLeft = static_cast<int32_t>(input.levels.size());
        writer.SetProgress(
            [&](image::ImageDataPtr level) {
                // The decoded static level is written to its cache file, possibly read back, and
                // then handed over.
                staticLevel = StoreStaticCacheFile(*small, std::move(level));
                handOverStatic(staticLevel);
            },
            [&](int32_t level) {
                // With 3 tile levels, the first two to finish go through partReady; the third
                // brings levelsLeft to 0 and is left to the result.
                if (--levelsLeft > 0 && input.partReady && !cancelled.load()) input.partReady({.level = level});
            });
        while (!cancelled.load() && !writer.IsDone()) writer.WriteNext();
        // Cancellation leaves the writer not done, so a cancelled write counts as failed.
        if (writer.IsDone() && writer.Succeeded()) {
            written = true;
        } else {
            result.failed = true;
            result.tileWriteFailed = writer.TileWriteFailed();
        }
    }
    if (small != nullptr && !cancelled.load() && !result.staticLevelsHandedOver) {
        // Made with the tiles, or from its cache file; when every tile was sound already, or a
        // tile write stopped the decode, the static level alone may still need the source (the
        // picture then still shows, without its detail).
        result.staticLevels = staticLevel ? MakeStaticLevels(*small, staticLevel.get(), t0)
                                          : LoadMipmapCached(*small, cancelled);
    }
    // written is set only when the writer ran, so the source is kept when every tile was already
    // sound.
    if (written && input.deleteSource && !FileSystem::Get().DeleteFile(input.source)) {
        log::Warn("MipmapWriterJob::Execute: couldn't delete processed file '%s'", input.source);
    }
    result.elapsed = Clock::NowMs() - t0;
    return result;
}

JobInputDescription MipmapWriterJob::Describe(const Input& input) {
    return DescribeFilePath(input.source);
}

}  // namespace talvo::render
