#include "render/models/TiledMipmapGenerator.h"

#include <algorithm>
#include <atomic>

#include "foundation/config/EngineConfig.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/Log.h"
#include "image/data/PixelCap.h"
#include "image/jobs/DeinterlacerJob.h"
#include "image/jobs/ImageInfoJobs.h"
#include "image/tiles/MipLevels.h"
#include "image/tiles/MipmapJobs.h"
#include "image/tiles/TilePaths.h"
#include "render/models/TiledImage.h"

namespace talvo::render {
namespace {

constexpr int32_t kGeneratorJobPriority = 1;

int32_t GeneratorQueue() {
    return JobSystem::Get()->GetDefaultJobQueue(kGeneratorJobPriority);
}

// Every other worker may help the tile job (its tiles and its resampling).
int32_t EncodeHelpers() {
    return std::max(JobSystem::Get()->GetStats().workerCount - 1, 0);
}

bool ForceCompressedMipmaps() {
    return EngineConfig::Get().GetBool("core.renderer.force_compressed_mipmaps").value_or(false);
}

}  // namespace

TiledMipmapGenerator::TiledMipmapGenerator(TiledImageImpl& owner, Path source, Path cacheFolder,
                                           bool powerOfTwoLevels, bool deleteSourceWhenDone)
    : owner_(owner),
      source_(std::move(source)),
      cacheFolder_(std::move(cacheFolder)),
      powerOfTwoLevels_(powerOfTwoLevels),
      deleteSourceWhenDone_(deleteSourceWhenDone) {}

TiledMipmapGenerator::~TiledMipmapGenerator() {
    job_.Cancel();
}

void TiledMipmapGenerator::ForgetSentParts() {
    partsReceiver_.reset();
}

void TiledMipmapGenerator::Start() {
    job_.Cancel();
    ForgetSentParts();
    workingSource_ = source_;
    GetImageInfoAsync();
}

void TiledMipmapGenerator::Touch() {
    job_.MoveToFront();
}

void TiledMipmapGenerator::CancelJob() {
    job_.Cancel();
    ForgetSentParts();
}

void TiledMipmapGenerator::GetImageInfoAsync() {
    job_ = JobSystem::Get()->Add<GetImageInfoJob>(GeneratorQueue(), workingSource_,
                                                  [this](int32_t, GetImageInfoJobResult result) {
                                                      if (result.failed) {
                                                          log::Error("TiledMipmapGenerator: failed to get image info of %s",
                                                                     workingSource_);
                                                          owner_.MarkFailed();  // destroys this generator
                                                          return;
                                                      }
                                                      OnImageInfo(result.info);
                                                  });
}

void TiledMipmapGenerator::OnImageInfo(const image::ImageFileInfo& info) {
    // No road decodes a picture above the pixel cap: refused here, before its levels and tiles
    // are laid out, rather than after a decode of its whole declared size.
    if (image::ExceedsPixelCap(info.width, info.height)) {
        log::Error("TiledMipmapGenerator: %s is %d x %d, larger than %d pixels", workingSource_, info.width,
                   info.height, image::kMaxImagePixels);
        owner_.MarkFailed();  // destroys this generator
        return;
    }
    sourceFormat_ = info.format;
    tileFormat_ = sourceFormat_ == image::ImageFileFormat::JPEG ? image::ImageFileFormat::JPEG : image::ImageFileFormat::PNG;
    const int64_t pixels = int64_t{info.width} * info.height;
    if (pixels > kLargestSimplePixels) {
        progressive_ = true;
        needsDeinterlacing_ = info.interlaced;
    } else {
        needsDeinterlacing_ = progressive_ && info.interlaced;
    }
    layouts_ = image::ComputeLevelLayouts(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height),
                                          {.border = 8, .minimumSize = 64, .tileSize = 512, .powerOfTwo = powerOfTwoLevels_});
    owner_.BuildLevels(info.width, info.height, layouts_);
    DeinterlaceSourceImage();
}

void TiledMipmapGenerator::DeinterlaceSourceImage() {
    if (!needsDeinterlacing_) {
        GenerateStaticMiplevelsAsync();
        return;
    }
    Path destination = cacheFolder_;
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
            workingSource_ = destination;
            GenerateStaticMiplevelsAsync();
        });
}

void TiledMipmapGenerator::GenerateStaticMiplevelsAsync() {
    const int32_t first = owner_.GetFirstStaticLevel();
    MipmapLoadFlags flags = progressive_ ? MipmapLoadFlags::Progressive : MipmapLoadFlags::None;
    if (tileFormat_ == image::ImageFileFormat::JPEG && ForceCompressedMipmaps()) flags |= MipmapLoadFlags::ReloadAfterWrite;
    SmallMipmapLoaderJobInput input{
        .level = first,
        .levelCount = static_cast<int32_t>(layouts_.size()) - first,
        .format = tileFormat_,
        .flags = flags,
        .source = workingSource_,
        .cacheFolder = cacheFolder_,
        .levels = std::vector<image::TileLayout>(layouts_.begin(), layouts_.begin() + first + 1)};
    if (first > 0) {
        WriteMiplevelsAsync(std::move(input));
        return;
    }
    job_ = JobSystem::Get()->Add<SmallMipmapLoaderJob>(
        GeneratorQueue(), std::move(input),
        [this](int32_t, MipmapLoaderJobResult result) { OnStaticMiplevelsGenerated(std::move(result)); });
}

void TiledMipmapGenerator::OnStaticMiplevelsGenerated(MipmapLoaderJobResult result) {
    if (AcceptStaticLevels(std::move(result))) WriteMiplevelsAsync(std::nullopt);
}

bool TiledMipmapGenerator::AcceptStaticLevels(MipmapLoaderJobResult result) {
    if (result.IsFailed()) {
        owner_.MarkFailed();
        return false;
    }
    owner_.SetStaticLevelsFile(image::TileFilePath(cacheFolder_, owner_.GetFirstStaticLevel(), 0, tileFormat_));
    // Every level static: the owner is loaded and this generator is gone.
    return !owner_.SetStaticLevels(result);
}

void TiledMipmapGenerator::WriteMiplevelsAsync(std::optional<SmallMipmapLoaderJobInput> staticLevels) {
    const int32_t first = owner_.GetFirstStaticLevel();
    const bool deinterlaced = workingSource_ != source_;
    MipmapWriterJobInput input{.source = workingSource_,
                               .tileFolder = cacheFolder_,
                               .levels = std::vector<image::TileLayout>(layouts_.begin(), layouts_.begin() + first),
                               .format = tileFormat_,
                               .progressive = progressive_,
                               .deleteSource = deinterlaced || deleteSourceWhenDone_,
                               .encodeHelpers = EncodeHelpers(),
                               .staticLevels = std::move(staticLevels)};
    levelFiles_.clear();
    for (int32_t level = 0; level < first; ++level) {
        std::vector<Path>& files = levelFiles_.emplace_back();
        for (int32_t tile = 0; tile < layouts_[static_cast<size_t>(level)].GetTileCount(); ++tile) {
            files.push_back(image::TileFilePath(cacheFolder_, level, tile, tileFormat_));
        }
    }
    staticLevelsAccepted_ = false;
    partsReceiver_ = std::make_shared<TiledMipmapGenerator*>(this);
    input.partReady = [jobs = JobSystem::Get(), receiver = std::weak_ptr<TiledMipmapGenerator*>(partsReceiver_)](
                          MipmapWriterJobPart part) {
        return jobs->PostToMainThread(MakeLambdaOperation([receiver, part = std::move(part)]() mutable {
                                          if (const std::shared_ptr<TiledMipmapGenerator*> generator = receiver.lock()) {
                                              (*generator)->AcceptWrittenPart(std::move(part));
                                          }
                                      }),
                                      kGeneratorJobPriority);
    };
    const bool withStatic = input.staticLevels.has_value();
    job_ = JobSystem::Get()->Add<MipmapWriterJob>(
        GeneratorQueue(), std::move(input), [this, withStatic](int32_t, MipmapWriterJobResult result) {
            ForgetSentParts();
            if (withStatic && !staticLevelsAccepted_ && !AcceptStaticLevels(std::move(result.staticLevels))) return;
            WriteJobComplete(std::move(result));
        });
}

void TiledMipmapGenerator::AcceptWrittenPart(MipmapWriterJobPart part) {
    if (part.level < 0) {
        if (staticLevelsAccepted_) return;
        staticLevelsAccepted_ = true;
        // Static levels come from the job only while dynamic levels are left: this never
        // completes the owner (which would destroy this generator).
        (void)AcceptStaticLevels(std::move(part.staticLevels));
        return;
    }
    if (static_cast<size_t>(part.level) >= levelFiles_.size()) return;
    owner_.SetLevelFiles(part.level, levelFiles_[static_cast<size_t>(part.level)]);
}

void TiledMipmapGenerator::WriteJobComplete(MipmapWriterJobResult result) {
    // Without a writable cache the larger levels cannot be had, but the smaller ones are in
    // memory: the picture shows at the size they give rather than not at all.
    if (result.failed && result.tileWriteFailed && owner_.AreStaticLevelsLoaded()) {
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
    for (size_t level = 0; level < offsets.size(); ++level) {
        const size_t begin = static_cast<size_t>(offsets[level]);
        const size_t end = level + 1 < offsets.size() ? static_cast<size_t>(offsets[level + 1]) : paths.size();
        owner.SetLevelFiles(static_cast<int32_t>(level),
                            std::vector<Path>(paths.begin() + static_cast<std::ptrdiff_t>(begin),
                                              paths.begin() + static_cast<std::ptrdiff_t>(end)));
    }
}

}  // namespace talvo::render
