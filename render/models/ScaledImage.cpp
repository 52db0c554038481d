/*
 * Shows an image file capped at a maximum size. The constructor queues a resize job, and its
 * completion sets the displayed size, records any copy it wrote, creates a streaming image from
 * the result path and then fires the load listeners. The model counts as loading while the job
 * handle is valid and as loaded once an image exists. The destructor removes the image, cancels
 * any pending job and deletes a recorded copy.
 */
#include "render/models/ScaledImage.h"

#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/JobSystem.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {

ScaledImageImpl* ScaledImage::GetImpl() const { return static_cast<ScaledImageImpl*>(impl_); }
TextureObject* ScaledImage::GetTexture() { return GetImpl()->GetTexture(); }
Size2i ScaledImage::GetSize() const { return GetImpl()->GetImageSize(); }

ScaledImageImpl::ScaledImageImpl(ImageManager& images, const std::string& name, int32_t size, const Path& source,
                                 const Path& destination)
    : RenderModelBase(ModelKind::ScaledImage), images_(images), outputPath_(Root::Default) {
    IJobSystem* jobs = JobSystem::Get();
    // Without a job system no job is queued, so no completion will ever arrive.
    if (jobs == nullptr) return;
    job_ = jobs->Add<ResizeImageJob>(
        jobs->GetDefaultJobQueue(1),
        ResizeImageJobInput{.source = source, .outputFolder = destination, .name = name, .maxSize = size},
        [this, size](int32_t, ResizeImageJobResult result) {
            // The job reports the source's size: the picture shown is the fitted one.
            if (result.ok && result.resized) {
                const Size2i fitted = ResizeImageJob::FitSize(result.width, result.height, size);
                result.width = fitted.width;
                result.height = fitted.height;
            }
            OnCompleted(std::move(result));
        });
}

ScaledImageImpl::~ScaledImageImpl() {
    if (image_ != nullptr) images_.RemoveImage(image_->GetName());
    job_.Cancel();  // a cancelled job's completion never reaches this model
    // Only a resized copy's path is ever stored in outputPath_, so the source file is not deleted
    // here.
    if (!outputPath_.GetString().empty()) (void)FileSystem::Get().DeleteFile(outputPath_);
}

void ScaledImageImpl::OnCompleted(ResizeImageJobResult result) {
    job_.Release();
    if (result.ok) {
        size_ = Size2i(result.width, result.height);
        if (result.resized) outputPath_ = result.path;
        // The path is the resized copy, or the source itself when no resize was needed.
        image_ = images_.CreateStreamingImage(result.path, false, ImageFlag::None, image::ImageAllocPadding::Exact, nullptr);
        if (image_ != nullptr) image_->RequestLoad();
    }
    // Success means an image exists, so an ok result whose image could not be created still
    // reports failure.
    NotifyLoaded(image_ != nullptr);
}

TextureObject* ScaledImageImpl::GetTexture() {
    return image_ != nullptr && image_->IsLoaded() ? image_->GetTexture() : nullptr;
}

Size2i ScaledImageImpl::GetImageSize() const { return image_ != nullptr ? image_->GetSize() : Size2i(1, 1); }

void ScaledImageImpl::RequestTexture() {
    if (image_ != nullptr) {
        // When the job has ended without an image, neither branch applies and nothing happens.
        image_->RequestLoad();
    } else if (job_.IsValid()) {
        (void)job_.MoveToFront();
    }
}

void ScaledImageImpl::GetBounds(TBounds2D<float>& bounds) const {
    // Unlike GetImageSize, the bounds stay empty at (0, 0) until an image exists.
    const Size2i size = image_ != nullptr ? image_->GetSize() : Size2i(0, 0);
    bounds = TBounds2D<float>(glm::vec2(0.0f), glm::vec2(static_cast<float>(size.width), static_cast<float>(size.height)));
}

ScaledImage* CreateScaledImage(ModelManager& models, ImageManager& images, const std::string& name, int32_t size,
                               const Path& source, const Path& destination) {
    return models.Create<ScaledImageImpl>(images, name, size, source, destination);
}

}  // namespace talvo::render
