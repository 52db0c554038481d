/*
 * Builds a tiled image's mip pyramid as a chain of jobs whose completions run on the main thread
 * and call back into the owning TiledImageImpl. A start job reads the source's information and
 * posts it to OnImageInfo, which lays out the owner's levels. When the plan needs no deinterlacing
 * and has dynamic levels, the start job also writes the tiles. Otherwise the main thread goes on
 * through deinterlacing, the static levels and a separate writer job. The job and the main thread
 * build the same LevelPlan from the same information. Parts reach the generator through weak
 * pointers to partsReceiver_, so replacing or resetting it drops parts still in flight.
 * MarkFailed, KeepStaticLevelsOnly, and a SetStaticLevels or SetLevelFiles that completes the
 * image can destroy the generator, so code after those calls must not touch members.
 */
#include "render/models/TiledMipmapGenerator.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "foundation/config/EngineConfig.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/Log.h"
#include "image/data/PixelCap.h"
#include "image/jobs/DeinterlacerJob.h"
#include "image/jobs/ImageInfoJobs.h"
#include "image/tiles/MipmapLoaderJobResult.h"
#include "image/tiles/MipLevels.h"
#include "image/tiles/MipmapJobs.h"
#include "image/tiles/TilePaths.h"
#include "render/models/TiledImage.h"

namespace talvo::render {
namespace {

// The same priority is used for the generator's worker queue and for every operation it posts to
// the main thread.
constexpr int32_t kGeneratorJobPriority = 1;

int32_t GeneratorQueue() {
    return JobSystem::Get()->GetDefaultJobQueue(kGeneratorJobPriority);
}

// Every other worker may help the tile job (its tiles and its resampling).
int32_t EncodeHelpers() {
    // Example: with 8 workers, 7 may help; the max keeps a pool with no workers at 0 rather than
    // -1.
    return std::max(JobSystem::Get()->GetStats().workerCount - 1, 0);
}

bool ForceCompressedMipmaps() {
    // Read on each call, so a changed setting affects the next job input; when the key is absent
    // it counts as false.
    return EngineConfig::Get().GetBool("core.renderer.force_compressed_mipmaps").value_or(false);
}

// What the generator makes of a source's information. The job that reads it and goes straight on
// to the tiles and the main thread that lays the levels out both follow it.
struct LevelPlan {
    bool refused = false;  // above the pixel cap
    image::ImageFileFormat tileFormat = image::ImageFileFormat::PNG;
    bool progressive = false;
    bool needsDeinterlacing = false;
    std::vector<image::TileLayout> layouts;
    // Index of the first static level; levels [0, firstStatic) are tiled dynamic levels, and 0
    // means every level is static and no tiles are written.
    int32_t firstStatic = 0;

    // The common road: no rewrite of the source first, and tiled levels to write.
    bool GoesStraightToTheTiles() const { return !refused && !needsDeinterlacing && firstStatic > 0; }
};

// Depends only on the information and the power-of-two flag, so the start job and OnImageInfo
// reach the same plan; a refused plan returns with its other fields at their defaults.
LevelPlan PlanLevels(const image::ImageFileInfo& info, bool powerOfTwoLevels) {
    LevelPlan plan;
    plan.refused = image::ExceedsPixelCap(info.width, info.height);
    if (plan.refused) return plan;
    // Only JPEG sources keep JPEG tiles; every other format is tiled as PNG.
    plan.tileFormat =
        info.format == image::ImageFileFormat::JPEG ? image::ImageFileFormat::JPEG : image::ImageFileFormat::PNG;
    // The int64_t product cannot overflow. Example: 5000 x 4000 = 20,000,000 exceeds 4096 x 4096 =
    // 16,777,216, so that source is progressive; exactly 4096 x 4096 is not.
    plan.progressive = int64_t{info.width} * info.height > TiledMipmapGenerator::kLargestSimplePixels;
    // Only a progressive interlaced source is rewritten first; a smaller interlaced one is decoded
    // as it is.
    plan.needsDeinterlacing = plan.progressive && info.interlaced;
    plan.layouts = image::ComputeLevelLayouts(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height),
                                              {.border = 8, .minimumSize = 64, .tileSize = 512, .powerOfTwo = powerOfTwoLevels});
    plan.firstStatic = image::FindFirstStaticLevel(plan.layouts);
    return plan;
}

// Loads levels firstStatic through the last and is given the layouts of levels 0 through
// firstStatic inclusive. Example: 7 layouts with firstStatic 4 give level 4, levelCount 3 and
// layouts 0 to 4.
SmallMipmapLoaderJobInput StaticLevelsInput(const LevelPlan& plan, const Path& source, const Path& cacheFolder,
                                            bool forceCompressed) {
    const int32_t first = plan.firstStatic;
    MipmapLoadFlags flags = plan.progressive ? MipmapLoadFlags::Progressive : MipmapLoadFlags::None;
    // ReloadAfterWrite is set only for JPEG tiles, and only when the setting forces compressed
    // mipmaps.
    if (plan.tileFormat == image::ImageFileFormat::JPEG && forceCompressed) flags |= MipmapLoadFlags::ReloadAfterWrite;
    return SmallMipmapLoaderJobInput{
        .level = first,
        .levelCount = static_cast<int32_t>(plan.layouts.size()) - first,
        .format = plan.tileFormat,
        .flags = flags,
        .source = source,
        .cacheFolder = cacheFolder,
        .levels = std::vector<image::TileLayout>(plan.layouts.begin(), plan.layouts.begin() + first + 1)};
}

// The writer gets only the dynamic levels [0, firstStatic); when staticLevels is given, the same
// decode also yields the static levels.
MipmapWriterJobInput WriterInput(const LevelPlan& plan, const Path& source, const Path& cacheFolder, bool deleteSource,
                                 int32_t encodeHelpers, std::optional<SmallMipmapLoaderJobInput> staticLevels) {
    return MipmapWriterJobInput{
        .source = source,
        .tileFolder = cacheFolder,
        .levels = std::vector<image::TileLayout>(plan.layouts.begin(), plan.layouts.begin() + plan.firstStatic),
        .format = plan.tileFormat,
        .progressive = plan.progressive,
        .deleteSource = deleteSource,
        .encodeHelpers = encodeHelpers,
        .staticLevels = std::move(staticLevels)};
}

// Reads the source's information and, on the common road, writes the pyramid in the same job: the
// main thread, often busy with a long frame at start, then does not hold up the decode.
struct StartJobInput {
    Path source;
    Path cacheFolder;
    bool powerOfTwoLevels = false;
    bool deleteSource = false;
    bool forceCompressed = false;
    int32_t encodeHelpers = 0;
    // Hands the information to the main thread, ahead of every part; false when nothing takes it.
    std::function<bool(const image::ImageFileInfo&)> infoReady;
    MipmapWriterPartFunction partReady;
};

struct StartJobResult {
    // Starts as failed, so the early return after a failed information read reports failure.
    bool failed = true;
    bool wroteTiles = false;  // else the main thread goes on from the information
    MipmapWriterJobResult writer;
};

struct StartJob {
    using Input = StartJobInput;
    using Result = StartJobResult;
    static constexpr const char* kName = "TiledMipmapStartJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled) {
        Result result;
        const GetImageInfoJobResult info = GetImageInfoJob::Execute(input.source, cancelled);
        if (info.failed) return result;
        result.failed = false;
        const LevelPlan plan = PlanLevels(info.info, input.powerOfTwoLevels);
        // infoReady comes first in the chain, so the main thread is sent the information after
        // every successful read. The job stops with wroteTiles false if that post is refused, the
        // job was cancelled, or the plan takes the main thread's road.
        if (!input.infoReady(info.info) || cancelled.load() || !plan.GoesStraightToTheTiles()) return result;
        // The static levels ride along with the tile writing, so the source is decoded once.
        MipmapWriterJobInput writer =
            WriterInput(plan, input.source, input.cacheFolder, input.deleteSource, input.encodeHelpers,
                        StaticLevelsInput(plan, input.source, input.cacheFolder, input.forceCompressed));
        writer.partReady = std::move(input.partReady);
        result.writer = MipmapWriterJob::Execute(std::move(writer), cancelled);
        result.wroteTiles = true;
        return result;
    }
    static JobInputDescription Describe(const Input& input) { return DescribeFilePath(input.source); }
};

}  // namespace

TiledMipmapGenerator::TiledMipmapGenerator(TiledImageImpl& owner, Path source, Path cacheFolder,
                                           bool powerOfTwoLevels, bool deleteSourceWhenDone)
    : owner_(owner),
      source_(std::move(source)),
      cacheFolder_(std::move(cacheFolder)),
      powerOfTwoLevels_(powerOfTwoLevels),
      deleteSourceWhenDone_(deleteSourceWhenDone) {}

// Both handles are cancelled because their completions capture this and must not run after
// destruction.
TiledMipmapGenerator::~TiledMipmapGenerator() {
    startJob_.Cancel();
    job_.Cancel();
}

void TiledMipmapGenerator::ForgetSentParts() {
    // Resetting the shared pointer expires every weak receiver captured from it, so infos and
    // parts already queued are discarded.
    partsReceiver_.reset();
}

void TiledMipmapGenerator::Start() {
    // Cancelling and dropping old receivers first keeps anything from an earlier run out of this
    // one. workingSource_ returns to the original because a deinterlaced copy may have replaced
    // it.
    startJob_.Cancel();
    job_.Cancel();
    ForgetSentParts();
    workingSource_ = source_;
    GetImageInfoAsync();
}

void TiledMipmapGenerator::Touch() {
    startJob_.MoveToFront();
    job_.MoveToFront();
}

void TiledMipmapGenerator::CancelJob() {
    startJob_.Cancel();
    job_.Cancel();
    ForgetSentParts();
}

void TiledMipmapGenerator::GetImageInfoAsync() {
    // A fresh receiver for this run; infoReady and partReady below both capture weak pointers to
    // it.
    partsReceiver_ = std::make_shared<TiledMipmapGenerator*>(this);
    const std::weak_ptr<TiledMipmapGenerator*> receiver = partsReceiver_;
    IJobSystem* jobs = JobSystem::Get();
    StartJobInput input{.source = workingSource_,
                        .cacheFolder = cacheFolder_,
                        .powerOfTwoLevels = powerOfTwoLevels_,
                        .deleteSource = deleteSourceWhenDone_,
                        .forceCompressed = ForceCompressedMipmaps(),
                        .encodeHelpers = EncodeHelpers(),
                        .infoReady =
                            [jobs, receiver](const image::ImageFileInfo& info) {
                                // Returns whether the post was accepted; the posted operation
                                // calls OnImageInfo only while the receiver is alive.
                                return jobs->PostToMainThread(MakeLambdaOperation([receiver, info] {
                                                                  if (const auto generator = receiver.lock()) {
                                                                      (*generator)->OnImageInfo(info);
                                                                  }
                                                              }),
                                                              kGeneratorJobPriority);
                            },
                        .partReady = PartsToThisGenerator()};
    startJob_ = jobs->Add<StartJob>(GeneratorQueue(), std::move(input), [this](int32_t, StartJobResult result) {
        if (result.failed) {
            log::Error("TiledMipmapGenerator: failed to get image info of %s", workingSource_);
            owner_.MarkFailed();  // destroys this generator
            return;
        }
        // Otherwise the main thread went on from the information (or this generator started over).
        if (result.wroteTiles) WriterJobComplete(std::move(result.writer), true);
    });
}

void TiledMipmapGenerator::OnImageInfo(const image::ImageFileInfo& info) {
    // No road decodes a picture above the pixel cap: refused here, before its levels and tiles
    // are laid out, rather than after a decode of its whole declared size.
    const LevelPlan plan = PlanLevels(info, powerOfTwoLevels_);
    if (plan.refused) {
        log::Error("TiledMipmapGenerator: %s is %d x %d, larger than %d pixels", workingSource_, info.width,
                   info.height, image::kMaxImagePixels);
        owner_.MarkFailed();  // destroys this generator
        return;
    }
    sourceFormat_ = info.format;
    tileFormat_ = plan.tileFormat;
    progressive_ = plan.progressive;
    needsDeinterlacing_ = plan.needsDeinterlacing;
    layouts_ = plan.layouts;
    // The owner's levels are laid out here, before any static levels or level files are handed to
    // it.
    owner_.BuildLevels(info.width, info.height, layouts_);
    if (plan.GoesStraightToTheTiles()) {
        // The information job writes the tiles itself; its parts and completion follow.
        PrepareForWriterParts();
        return;
    }
    DeinterlaceSourceImage();
}

void TiledMipmapGenerator::DeinterlaceSourceImage() {
    if (!needsDeinterlacing_) {
        GenerateStaticMiplevelsAsync();
        return;
    }
    Path destination = cacheFolder_;
    // Example: a source photo.jpg gives photo-di.png in the cache folder.
    destination.Append(workingSource_.GetStem() + "-di.png");
    job_ = JobSystem::Get()->Add<DeinterlacerJob>(
        GeneratorQueue(),
        DeinterlacerJobInput{.source = workingSource_,
                             .destination = destination,
                             .format = sourceFormat_,
                             .deleteSource = deleteSourceWhenDone_},
        [this, destination](int32_t, bool success) {
            if (!success) {
                log::Error("TiledImageImpl::DeinterlaceSourceImage: couldn't deinterlace image %s", source_);
                owner_.MarkFailed();
                return;
            }
            // From here the deinterlaced copy is the source; WriteMiplevelsAsync sees it differ
            // from source_ and has it deleted once written.
            workingSource_ = destination;
            GenerateStaticMiplevelsAsync();
        });
}

void TiledMipmapGenerator::GenerateStaticMiplevelsAsync() {
    const int32_t first = owner_.GetFirstStaticLevel();
    SmallMipmapLoaderJobInput input = StaticLevelsInput(
        LevelPlan{.refused = false,
                  .tileFormat = tileFormat_,
                  .progressive = progressive_,
                  .needsDeinterlacing = needsDeinterlacing_,
                  .layouts = layouts_,
                  .firstStatic = first},
        workingSource_, cacheFolder_, ForceCompressedMipmaps());
    // A first static level above 0 means tiles must be written, so one writer job decodes the
    // source for both tiles and static levels; at 0 every level is static and only the small
    // loader runs.
    if (first > 0) {
        WriteMiplevelsAsync(std::move(input));
        return;
    }
    job_ = JobSystem::Get()->Add<SmallMipmapLoaderJob>(
        GeneratorQueue(), std::move(input),
        [this](int32_t, MipmapLoaderJobResult result) { OnStaticMiplevelsGenerated(std::move(result)); });
}

void TiledMipmapGenerator::OnStaticMiplevelsGenerated(MipmapLoaderJobResult result) {
    // No writer job follows when loading failed or the static levels completed the owner, since
    // the generator is gone then.
    if (AcceptStaticLevels(std::move(result))) WriteMiplevelsAsync(std::nullopt);
}

bool TiledMipmapGenerator::AcceptStaticLevels(MipmapLoaderJobResult result) {
    if (result.IsFailed()) {
        owner_.MarkFailed();
        return false;
    }
    // The static levels' file is tile 0 of the first static level in the cache folder.
    owner_.SetStaticLevelsFile(image::TileFilePath(cacheFolder_, owner_.GetFirstStaticLevel(), 0, tileFormat_));
    // Every level static: the owner is loaded and this generator is gone.
    return !owner_.SetStaticLevels(result);
}

MipmapWriterPartFunction TiledMipmapGenerator::PartsToThisGenerator() {
    // Captures whichever receiver is current at the call, so callers must replace partsReceiver_
    // before calling; each part's call returns what PostToMainThread returns.
    return [jobs = JobSystem::Get(), receiver = std::weak_ptr<TiledMipmapGenerator*>(partsReceiver_)](
               MipmapWriterJobPart part) {
        return jobs->PostToMainThread(MakeLambdaOperation([receiver, part = std::move(part)]() mutable {
                                          if (const std::shared_ptr<TiledMipmapGenerator*> generator = receiver.lock()) {
                                              (*generator)->AcceptWrittenPart(std::move(part));
                                          }
                                      }),
                                      kGeneratorJobPriority);
    };
}

void TiledMipmapGenerator::PrepareForWriterParts() {
    // Example: a dynamic level of 6 tiles gets the paths of tiles 0 to 5; levels run from 0 up to
    // the owner's first static level.
    levelFiles_.clear();
    for (int32_t level = 0; level < owner_.GetFirstStaticLevel(); ++level) {
        std::vector<Path>& files = levelFiles_.emplace_back();
        for (int32_t tile = 0; tile < layouts_[static_cast<size_t>(level)].GetTileCount(); ++tile) {
            files.push_back(image::TileFilePath(cacheFolder_, level, tile, tileFormat_));
        }
    }
    // Reset for each writer job, so the new job's static-levels part is accepted once again.
    staticLevelsAccepted_ = false;
}

void TiledMipmapGenerator::WriteMiplevelsAsync(std::optional<SmallMipmapLoaderJobInput> staticLevels) {
    // A working source that differs from source_ is the deinterlaced copy in the cache, which the
    // writer always deletes; the original is deleted only when deleteSourceWhenDone_ asks for it.
    const bool deinterlaced = workingSource_ != source_;
    const LevelPlan plan{.refused = false,
                         .tileFormat = tileFormat_,
                         .progressive = progressive_,
                         .needsDeinterlacing = needsDeinterlacing_,
                         .layouts = layouts_,
                         .firstStatic = owner_.GetFirstStaticLevel()};
    MipmapWriterJobInput input = WriterInput(plan, workingSource_, cacheFolder_,
                                             deinterlaced || deleteSourceWhenDone_, EncodeHelpers(), std::move(staticLevels));
    PrepareForWriterParts();
    // The new receiver must exist before PartsToThisGenerator captures it; parts of any earlier
    // writer are dropped.
    partsReceiver_ = std::make_shared<TiledMipmapGenerator*>(this);
    input.partReady = PartsToThisGenerator();
    // Read before input is moved into the job, because the completion needs to know whether static
    // levels came with it.
    const bool withStatic = input.staticLevels.has_value();
    job_ = JobSystem::Get()->Add<MipmapWriterJob>(
        GeneratorQueue(), std::move(input), [this, withStatic](int32_t, MipmapWriterJobResult result) {
            WriterJobComplete(std::move(result), withStatic);
        });
}

void TiledMipmapGenerator::WriterJobComplete(MipmapWriterJobResult result, bool withStatic) {
    // The result covers every level, so parts still queued are dropped rather than handed over
    // again.
    ForgetSentParts();
    // The result's static levels are used only if no part delivered them first; if accepting them
    // fails or completes the owner, the generator is gone and nothing more may run.
    if (withStatic && !staticLevelsAccepted_ && !AcceptStaticLevels(std::move(result.staticLevels))) return;
    WriteJobComplete(std::move(result));
}

void TiledMipmapGenerator::AcceptWrittenPart(MipmapWriterJobPart part) {
    if (part.level < 0) {
        // A negative level marks the static-levels part; only its first arrival per job counts.
        if (staticLevelsAccepted_) return;
        staticLevelsAccepted_ = true;
        // Static levels come from the job only while dynamic levels are left: this never
        // completes the owner (which would destroy this generator).
        (void)AcceptStaticLevels(std::move(part.staticLevels));
        return;
    }
    // A level with no prepared files is ignored.
    if (static_cast<size_t>(part.level) >= levelFiles_.size()) return;
    owner_.SetLevelFiles(part.level, levelFiles_[static_cast<size_t>(part.level)]);
}

void TiledMipmapGenerator::WriteJobComplete(MipmapWriterJobResult result) {
    // Without a writable cache the larger levels cannot be had, but the smaller ones are in
    // memory: the picture shows at the size they give rather than not at all.
    if (result.failed && result.tileWriteFailed && owner_.AreStaticLevelsLoaded()) {
        // Function-static, so the warning is logged once per process across all generators, not
        // once per picture.
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true)) {
            log::Warn("TiledMipmapGenerator: the tile cache cannot be written; pictures show their smaller levels "
                      "from memory (first: '%s')",
                      source_);
        }
        owner_.KeepStaticLevelsOnly();  // destroys this generator
        return;
    }
    if (result.failed) {
        log::Error("TiledImageImpl::WriteJobComplete: failed for image '%s'", source_);
        owner_.MarkFailed();
        return;
    }
    // Handing over the last level makes the owner loaded, which destroys this generator: from
    // here on only locals are used.
    TiledImageImpl& owner = owner_;
    const std::vector<Path> paths = std::move(result.tilePaths);
    const std::vector<int32_t> offsets = std::move(result.levelOffsets);
    // Example: offsets {0, 12, 15} with 16 paths give level 0 paths 0 to 11, level 1 paths 12 to
    // 14, and level 2 path 15; the last level ends at paths.size().
    for (size_t level = 0; level < offsets.size(); ++level) {
        const size_t begin = static_cast<size_t>(offsets[level]);
        const size_t end = level + 1 < offsets.size() ? static_cast<size_t>(offsets[level + 1]) : paths.size();
        owner.SetLevelFiles(static_cast<int32_t>(level),
                            std::vector<Path>(paths.begin() + static_cast<std::ptrdiff_t>(begin),
                                              paths.begin() + static_cast<std::ptrdiff_t>(end)));
    }
}

}  // namespace talvo::render
