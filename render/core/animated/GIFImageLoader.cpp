#include "render/core/animated/GIFImageLoader.h"

#include "foundation/jobs/JobSystem.h"
#include "render/core/Renderer.h"
#include "render/core/animated/GIFImage.h"
#include "render/gpu/Image.h"

namespace talvo::render {

GIFImageLoader::~GIFImageLoader() {
    ImageUploadQueue& uploads = GetStreamingImageManager();
    if (streamingRequest_ != nullptr) uploads.FreeStreamingRequest(streamingRequest_);
    if (uploadRequest_ != nullptr) uploads.FreeUploadRequest(uploadRequest_);
    // A cancelled job's completion is never delivered, so it cannot reach this dead loader.
    job_.Cancel();
}

void GIFImageLoader::Load(Image& image) {
    if (failed_) return;
    image_ = &image;
    if (IsLoading(image)) return;
    streamingRequest_ = GetStreamingImageManager().AddStreamingRequest(&image, this);
}

void GIFImageLoader::IssueLoadJob() {
    if (job_.IsValid()) return;
    IJobSystem* jobs = JobSystem::Get();
    if (jobs == nullptr) return;
    job_ = jobs->Add<image::GIFImageLoadJob>(
        jobs->GetDefaultJobQueue(0), image::GIFImageLoadJobInput{.path = owner_.GetPath(), .fileOffset = fileOffset_},
        [this](int32_t, image::GIFImageLoadJobResult result) { OnJobCompleted(std::move(result)); });
}

void GIFImageLoader::PrioritizeJob() {
    if (job_.IsValid()) (void)job_.MoveToFront();
}

void GIFImageLoader::CancelJob() {
    job_.Cancel();
    streamingRequest_ = nullptr;
}

void GIFImageLoader::OnJobCompleted(image::GIFImageLoadJobResult result) {
    job_.Release();
    ImageUploadQueue& uploads = GetStreamingImageManager();
    if (streamingRequest_ != nullptr) {
        uploads.CompleteStreamingRequest(streamingRequest_);
        streamingRequest_ = nullptr;
    }
    if (!result.pixels || image_ == nullptr) {
        failed_ = true;
        return;
    }
    pending_ = std::move(result.pixels);
    if (!image_->CreateWithTextureSize(pending_->width, pending_->height, pending_->allocWidth,
                                       pending_->allocHeight, TextureFormat::R8)) {
        pending_.reset();
        return;  // refused by the texture budget: the next Load tries again
    }
    uploadRequest_ = uploads.AddUpload(image_, pending_->Pixels(), this);
}

void GIFImageLoader::OnImageUploaded(Image* image, bool success) {
    uploadRequest_ = nullptr;
    pending_.reset();
    if (success && image != nullptr) {
        if (TextureObject* texture = image->GetTexture()) texture->SetFilter(TextureFilter::Nearest);
    }
    owner_.OnFrameUploaded(index_, success);
}

void GIFImageLoader::OnUploadDropped(Image*) {
    uploadRequest_ = nullptr;
    pending_.reset();
}

}  // namespace talvo::render
