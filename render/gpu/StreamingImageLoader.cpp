#include "render/gpu/StreamingImageLoader.h"

#include "foundation/jobs/JobSystem.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageLoaderJob.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {

StreamingImageLoader::StreamingImageLoader(ImageManager& images, ImageUploadQueue& uploads, Path path,
                                           image::ImageAllocPadding padding, ICallback* callback)
    : images_(images), uploads_(uploads), path_(std::move(path)), padding_(padding), callback_(callback) {}

StreamingImageLoader::~StreamingImageLoader() {
    if (streamingRequest_ != nullptr) uploads_.FreeStreamingRequest(streamingRequest_);
    if (uploadRequest_ != nullptr) uploads_.FreeUploadRequest(uploadRequest_);
    pixels_.reset();
    // A cancelled job's completion is never delivered, so it cannot reach this dead loader.
    job_.Cancel();
}

void StreamingImageLoader::Load(Image& image) {
    if (failed_) return;
    image_ = &image;
    if (IsLoading(image)) return;
    streamingRequest_ = uploads_.AddStreamingRequest(&image, this);
}

void StreamingImageLoader::IssueLoadJob() {
    if (job_.IsValid()) return;
    IJobSystem* jobs = JobSystem::Get();
    if (jobs == nullptr) return;
    job_ = jobs->Add<ImageLoaderJob>(
        jobs->GetDefaultJobQueue(0),
        ImageLoaderJobInput{.path = path_, .maxTextureSize = images_.GetMaxTextureSize(), .padding = padding_},
        [this](int32_t, ImageLoaderJobResult result) { OnJobCompleted(std::move(result)); });
}

void StreamingImageLoader::PrioritizeJob() {
    if (job_.IsValid()) (void)job_.MoveToFront();
}

void StreamingImageLoader::CancelJob() {
    job_.Cancel();
    streamingRequest_ = nullptr;
}

void StreamingImageLoader::OnJobCompleted(ImageLoaderJobResult result) {
    job_.Release();
    if (streamingRequest_ != nullptr) {
        uploads_.CompleteStreamingRequest(streamingRequest_);
        streamingRequest_ = nullptr;
    }
    if (!result.pixels) {
        failed_ = true;
        if (callback_ != nullptr) callback_->OnLoadFinished(image_, false);
        return;
    }
    pixels_ = std::move(result.pixels);
    (void)image_->CreateWithTextureSize(pixels_->width, pixels_->height, pixels_->allocWidth, pixels_->allocHeight,
                                        TextureFormat::RGBA8);
    uploadRequest_ = uploads_.AddUpload(image_, pixels_->Pixels(), this);
}

void StreamingImageLoader::OnImageUploaded(Image* image, bool success) {
    uploadRequest_ = nullptr;
    pixels_.reset();
    if (callback_ != nullptr) callback_->OnLoadFinished(image, success);
}

void StreamingImageLoader::OnUploadDropped(Image*) {
    uploadRequest_ = nullptr;
    pixels_.reset();
}

}  // namespace talvo::render
