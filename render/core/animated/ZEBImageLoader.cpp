/*
 * Streams one indexed ZEB image through the upload queue by hand. Load opens a streaming request,
 * the queue calls IssueLoadJob to read the record on a job, OnJobCompleted creates the texture and
 * queues the index bytes, and the upload callbacks end the round. The two request pointers are the
 * loading state that IsLoading reports, so each step clears the one it finishes. A rejected record
 * sets failed_, after which Load does nothing.
 */
#include "render/core/animated/ZEBImageLoader.h"

#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "image/zeb/ZebLoadJobs.h"
#include "render/core/Renderer.h"
#include "render/core/animated/ZEBImage.h"
#include "render/gpu/Image.h"

namespace talvo::render {

ZEBImageLoader::~ZEBImageLoader() {
    ImageUploadQueue& uploads = GetStreamingImageManager();
    if (streamingRequest_ != nullptr) uploads.FreeStreamingRequest(streamingRequest_);
    if (uploadRequest_ != nullptr) uploads.FreeUploadRequest(uploadRequest_);
    // A cancelled job's completion is never delivered, so it cannot reach this dead loader.
    job_.Cancel();
}

void ZEBImageLoader::Load(Image& image) {
    if (failed_) return;
    image_ = &image;
    // A request already in flight is left to finish, but image_ is still updated, so its
    // completion fills the image the latest Load named.
    if (IsLoading(image)) return;
    streamingRequest_ = GetStreamingImageManager().AddStreamingRequest(&image, this);
}

void ZEBImageLoader::IssueLoadJob() {
    // One read job per loader at a time; repeat calls while it runs are ignored.
    if (job_.IsValid()) return;
    IJobSystem* jobs = JobSystem::Get();
    if (jobs == nullptr) return;
    job_ = jobs->Add<image::ZEBImageLoadJob>(
        jobs->GetDefaultJobQueue(1), image::ZEBImageLoadJobInput{.path = owner_.GetLevel(level_).path, .index = index_},
        [this](int32_t, image::ZEBImageLoadJobOutput output) { OnJobCompleted(std::move(output.record)); });
}

void ZEBImageLoader::PrioritizeJob() {
    if (job_.IsValid()) (void)job_.MoveToFront();
}

void ZEBImageLoader::CancelJob() {
    job_.Cancel();
    streamingRequest_ = nullptr;
    // A queued upload reads from the slot's bytes, so it is withdrawn along with the job.
    if (uploadRequest_ != nullptr) {
        GetStreamingImageManager().FreeUploadRequest(uploadRequest_);
        uploadRequest_ = nullptr;
    }
}

bool ZEBImageLoader::IsUsable(const image::ZebImageRecord& record) const {
    // Short index data would be read past its end by the upload; a palette outside the offset
    // table has no colours to show.
    uint32_t offset = 0;
    return record.width > 0 && record.height > 0 && record.data.size() >= record.ExpectedDataSize() &&
           owner_.GetPaletteOffset(level_, record.palette, offset);
}

void ZEBImageLoader::OnJobCompleted(std::optional<image::ZebImageRecord> record) {
    // The streaming request is completed before any check, so it closes even when the record is
    // rejected.
    job_.Release();
    ImageUploadQueue& uploads = GetStreamingImageManager();
    if (streamingRequest_ != nullptr) {
        uploads.CompleteStreamingRequest(streamingRequest_);
        streamingRequest_ = nullptr;
    }
    if (!record || !IsUsable(*record) || image_ == nullptr) {
        log::Error("ImageLoader::IssueLoadJob invalid image received for: %s level: %s index: %s",
                   owner_.GetLevel(level_).path, level_, index_);
        failed_ = true;
        return;
    }
    // Wide records hold 16-bit indices and so need two 8-bit channels.
    const TextureFormat format = record->IsWide() ? TextureFormat::RG8 : TextureFormat::R8;
    if (!image_->Create(record->width, record->height, format)) return;  // over budget: the next Load retries
    ZEBImageImpl::ImageSlot& slot = owner_.GetSlot(level_, index_);
    // The record moves into the owner's slot before queueing, because the queue gets a raw pointer
    // into its data, which must stay put until the upload finishes or is dropped.
    slot.record = std::move(*record);
    uploadRequest_ = uploads.AddUpload(image_, slot.record.data.data(), this);
}

void ZEBImageLoader::OnImageUploaded(Image*, bool success) {
    uploadRequest_ = nullptr;
    owner_.OnImageUploaded(level_, index_, success);
}

void ZEBImageLoader::OnUploadDropped(Image*) {
    uploadRequest_ = nullptr;
    // Swapping with an empty vector releases the buffer's memory, which clear would keep.
    std::vector<uint8_t>().swap(owner_.GetSlot(level_, index_).record.data);
}

}  // namespace talvo::render
