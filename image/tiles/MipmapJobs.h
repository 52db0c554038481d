#pragma once
// The job kinds that make a tiled pyramid's pixels on worker threads: loading the packed static
// levels from a tile file, making the first static level from the source (reusing its cache
// file), and writing every tile of the dynamic levels.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/base/EnumFlags.h"
#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"
#include "image/tiles/MipmapLoaderJobResult.h"
#include "image/tiles/TileLayout.h"

namespace talvo::render {

struct MipmapLoaderJobInput {
    Path path;
    int32_t levelCount = 1;
};

// The static levels from the first static level's tile file.
struct MipmapLoaderJob {
    using Input = MipmapLoaderJobInput;
    using Result = MipmapLoaderJobResult;
    static constexpr const char* kName = "MipmapLoaderJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& input);
};

enum class MipmapLoadFlags : uint8_t {
    None = 0,
    Progressive = 1 << 0,
    SkipCacheWrite = 1 << 1,
    ReloadAfterWrite = 1 << 2,
};
TALVO_ENUM_FLAGS(MipmapLoadFlags)

struct SmallMipmapLoaderJobInput {
    int32_t level = 0;
    int32_t levelCount = 1;  // levels the result packs
    image::ImageFileFormat format = image::ImageFileFormat::PNG;
    MipmapLoadFlags flags = MipmapLoadFlags::None;
    Path source;
    Path cacheFolder;
    std::vector<image::TileLayout> levels;  // levels 0 to `level`
};

// The level's single-tile cache file when it is there and sound; otherwise the level made from
// the source, written to the cache file.
MipmapLoaderJobResult LoadMipmapCached(const SmallMipmapLoaderJobInput& input, const std::atomic<bool>& cancelled);

struct SmallMipmapLoaderJob {
    using Input = SmallMipmapLoaderJobInput;
    using Result = MipmapLoaderJobResult;
    static constexpr const char* kName = "SmallMipmapLoaderJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled) { return LoadMipmapCached(input, cancelled); }
    static JobInputDescription Describe(const Input& input);
};

// A part of a writer job's result that is ready before the job ends: the static levels, or a
// dynamic level whose tiles are all written.
struct MipmapWriterJobPart {
    int32_t level = -1;  // the dynamic level; -1 for the static levels
    MipmapLoaderJobResult staticLevels;
};
// Called on the job's thread as each part is ready. True when it took the part on to the job's
// owner, where it arrives before the job's completion; false when the completion must bring it.
using MipmapWriterPartFunction = std::function<bool(MipmapWriterJobPart part)>;

struct MipmapWriterJobInput {
    Path source;
    Path tileFolder;
    std::vector<image::TileLayout> levels;  // level 0 first
    image::ImageFileFormat format = image::ImageFileFormat::PNG;
    bool progressive = false;
    bool deleteSource = false;  // after every tile was written
    // Up to this many job-system workers help encode the tiles (0: the job's own thread alone).
    int32_t encodeHelpers = 0;
    // When set, the static levels are made from the same decode as the tiles (their cache file
    // reused when sound) and returned in the result.
    std::optional<SmallMipmapLoaderJobInput> staticLevels = std::nullopt;
    // Hands over the parts as they are ready, the smallest levels first (none when empty). Every
    // level's tiles are in the result all the same.
    MipmapWriterPartFunction partReady = nullptr;
};

struct MipmapWriterJobResult {
    bool failed = true;  // also when cancelled
    // Failed because a tile file could not be written (the cache folder's disk full or not
    // writable), not because of the source.
    bool tileWriteFailed = false;
    std::vector<Path> tilePaths;       // every tile of every level, level by level
    std::vector<int32_t> levelOffsets;  // index in tilePaths of each level's first tile
    double elapsed = 0;
    int64_t sourceSize = 0;
    // Failed unless the input asked for them, they were made and partReady did not take them.
    MipmapLoaderJobResult staticLevels;
    bool staticLevelsHandedOver = false;  // partReady took them
};

struct MipmapWriterJob {
    using Input = MipmapWriterJobInput;
    using Result = MipmapWriterJobResult;
    static constexpr const char* kName = "MipmapWriterJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& input);
};

}  // namespace talvo::render
