#pragma once
// Turns one source image file into the tile pyramid of a tiled image, one job at a time on the
// workers, each completion starting the next step on the main thread: read the file's
// information, rewrite an interlaced large source as a plain PNG, make the small static levels
// (so something can be drawn early), then write every tile of the dynamic levels into the
// image's tile cache. On the common road (no rewrite, tiled levels to write) the job that reads
// the information goes straight on to the tiles, so a busy main thread does not hold them up.
// Each level is handed over as soon as it is ready, the smallest first, while the job goes on
// with the larger ones. Tile files already in the cache are reused.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"
#include "image/tiles/MipmapJobs.h"
#include "image/tiles/TileLayout.h"

namespace talvo::image {
struct ImageFileInfo;
}

namespace talvo::render {

class TiledImageImpl;

class TiledMipmapGenerator : NonCopyable {
public:
    // Sources of more pixels than this are decoded row by row, never held whole.
    static constexpr int64_t kLargestSimplePixels = int64_t{4096} * 4096;

    TiledMipmapGenerator(TiledImageImpl& owner, Path source, Path cacheFolder, bool powerOfTwoLevels,
                         bool deleteSourceWhenDone);
    // Cancels the current job: its completion is never delivered.
    ~TiledMipmapGenerator();

    // Starts (again) from the information step.
    void Start();
    // Moves the current job to the front of its queue.
    void Touch();
    void CancelJob();

    bool IsProgressive() const { return progressive_; }
    bool NeedsDeinterlacing() const { return needsDeinterlacing_; }
    image::ImageFileFormat GetTileFormat() const { return tileFormat_; }
    const Path& GetWorkingSource() const { return workingSource_; }

private:
    void GetImageInfoAsync();
    void OnImageInfo(const image::ImageFileInfo& info);
    void DeinterlaceSourceImage();
    void GenerateStaticMiplevelsAsync();
    void OnStaticMiplevelsGenerated(MipmapLoaderJobResult result);
    // False when the generator is done: failed, or every level was static.
    bool AcceptStaticLevels(MipmapLoaderJobResult result);
    // The tiles of the dynamic levels, and the static levels too when given (one decode for both).
    void WriteMiplevelsAsync(std::optional<SmallMipmapLoaderJobInput> staticLevels);
    void WriterJobComplete(MipmapWriterJobResult result, bool withStatic);
    void WriteJobComplete(MipmapWriterJobResult result);
    // Ready for the parts of a writer job, which go to this generator alone.
    void PrepareForWriterParts();
    MipmapWriterPartFunction PartsToThisGenerator();
    // A part the writer job finished before its end.
    void AcceptWrittenPart(MipmapWriterJobPart part);
    // Parts still on their way to the main thread reach only the job that sent them, and only
    // while this generator is there.
    void ForgetSentParts();

    TiledImageImpl& owner_;
    Path source_;
    Path workingSource_;
    Path cacheFolder_;
    image::ImageFileFormat sourceFormat_ = image::ImageFileFormat::TGA;
    image::ImageFileFormat tileFormat_ = image::ImageFileFormat::PNG;
    std::vector<image::TileLayout> layouts_;
    bool powerOfTwoLevels_;
    bool deleteSourceWhenDone_;
    bool progressive_ = false;
    bool needsDeinterlacing_ = false;
    JobHandle startJob_;  // reads the information, and writes the tiles on the common road
    JobHandle job_;
    std::shared_ptr<TiledMipmapGenerator*> partsReceiver_;
    std::vector<std::vector<Path>> levelFiles_;  // of the current writer job, by level
    bool staticLevelsAccepted_ = false;
};

}  // namespace talvo::render
