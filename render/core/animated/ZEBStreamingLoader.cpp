/*
 * Turns one indexed ZEB image into a render image, leaving request and job bookkeeping to
 * StreamingLoaderBase. StartJob supplies the read job, OnJobCompleted checks the record, creates
 * the texture and hands the index bytes to Upload, and the finish and discard hooks tell the owner
 * or release those bytes.
 */
#include "render/core/animated/ZEBStreamingLoader.h"

#include "foundation/log/Log.h"
#include "image/zeb/ZebLoadJobs.h"
#include "render/core/Renderer.h"
#include "render/core/animated/ZEBImage.h"
#include "render/gpu/Image.h"

namespace talvo::render {

ZEBStreamingLoader::ZEBStreamingLoader(ZEBImageImpl& owner, int32_t level, uint16_t index)
    : StreamingLoaderBase(GetStreamingImageManager()), owner_(owner), level_(level), index_(index) {}

// The completion lambda captures this, so the job has to be cancelled before the loader goes away.
JobHandle ZEBStreamingLoader::StartJob(IJobSystem& jobs) {
    return jobs.Add<image::ZEBImageLoadJob>(
        jobs.GetDefaultJobQueue(1), image::ZEBImageLoadJobInput{.path = owner_.GetLevel(level_).path, .index = index_},
        [this](int32_t, image::ZEBImageLoadJobOutput output) { OnJobCompleted(std::move(output.record)); });
}

void ZEBStreamingLoader::CancelJob() {
    // Stopping the read alone would leave an upload queued that reads from the slot's bytes, so
    // both are stopped.
    StreamingLoaderBase::CancelJob();
    CancelUpload();
}

bool ZEBStreamingLoader::IsUsable(const image::ZebImageRecord& record) const {
    // Short index data would be read past its end by the upload; a palette outside the offset
    // table has no colours to show.
    uint32_t offset = 0;
    return record.width > 0 && record.height > 0 && record.data.size() >= record.ExpectedDataSize() &&
           owner_.GetPaletteOffset(level_, record.palette, offset);
}

void ZEBStreamingLoader::OnJobCompleted(std::optional<image::ZebImageRecord> record) {
    // FinishJob runs before any check, so the job state closes on every path out.
    FinishJob();
    Image* image = GetImage();
    if (!record || !IsUsable(*record) || image == nullptr) {
        log::Error("ImageLoader::IssueLoadJob invalid image received for: %s level: %s index: %s",
                   owner_.GetLevel(level_).path, level_, index_);
        // Failing here is permanent, unlike a Create failure below, which just returns and leaves
        // a retry to a later load.
        MarkFailed();
        return;
    }
    const TextureFormat format = record->IsWide() ? TextureFormat::RG8 : TextureFormat::R8;
    if (!image->Create(record->width, record->height, format)) return;  // over budget: the next Load retries
    ZEBImageImpl::ImageSlot& slot = owner_.GetSlot(level_, index_);
    // Moved into the slot first because Upload gets a raw pointer into these bytes, which must
    // live until the upload finishes or is discarded.
    slot.record = std::move(*record);
    Upload(slot.record.data.data());
}

void ZEBStreamingLoader::OnUploadFinished(Image*, bool success) { owner_.OnImageUploaded(level_, index_, success); }

// Swap frees the index buffer's memory; clear would keep its capacity.
void ZEBStreamingLoader::OnUploadDiscarded() { std::vector<uint8_t>().swap(owner_.GetSlot(level_, index_).record.data); }

}  // namespace talvo::render
