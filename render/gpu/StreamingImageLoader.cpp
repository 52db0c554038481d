/*
 * Decodes the file in a worker job, sizes the image's texture from the decoded dimensions and
 * queues the pixels for upload. A failed decode or texture creation marks the loader failed and
 * reports false to the callback.
 */
#include "render/gpu/StreamingImageLoader.h"

#include "render/gpu/Image.h"
#include "render/gpu/ImageLoaderJob.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {

StreamingImageLoader::StreamingImageLoader(ImageManager& images, ImageUploadQueue& uploads, Path path,
                                           image::ImageAllocPadding padding, ICallback* callback)
    : StreamingLoaderBase(uploads), images_(images), path_(std::move(path)), padding_(padding), callback_(callback) {}

JobHandle StreamingImageLoader::StartJob(IJobSystem& jobs) {
    return jobs.Add<ImageLoaderJob>(
        jobs.GetDefaultJobQueue(0),
        ImageLoaderJobInput{.path = path_, .maxTextureSize = images_.GetMaxTextureSize(), .padding = padding_},
        [this](int32_t, ImageLoaderJobResult result) { OnJobCompleted(std::move(result)); });
}

void StreamingImageLoader::OnJobCompleted(ImageLoaderJobResult result) {
    // Runs first, as StartJob requires, so the streaming request completes on every path, failures
    // included.
    FinishJob();
    if (!result.pixels) {
        MarkFailed();
        if (callback_ != nullptr) callback_->OnLoadFinished(GetImage(), false);
        return;
    }
    // Held as a member because the queued upload reads these pixels until it finishes or is
    // dropped.
    pixels_ = std::move(result.pixels);
    if (!GetImage()->CreateWithTextureSize(pixels_->width, pixels_->height, pixels_->allocWidth, pixels_->allocHeight,
                                           TextureFormat::RGBA8)) {
        pixels_.reset();  // Create has logged why
        MarkFailed();
        if (callback_ != nullptr) callback_->OnLoadFinished(GetImage(), false);
        return;
    }
    Upload(pixels_->Pixels());
}

void StreamingImageLoader::OnUploadFinished(Image* image, bool success) {
    // The upload reads the pixels no more, so they are freed before the callback runs.
    pixels_.reset();
    if (callback_ != nullptr) callback_->OnLoadFinished(image, success);
}

}  // namespace talvo::render
