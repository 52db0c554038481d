/*
 * Loads the palette indices of one GIF frame for the streaming image manager. StartJob decodes the
 * frame at its file offset, and the result becomes a one-channel texture of the decoded size.
 * After the upload, the owner is told whether the frame arrived.
 */
#include "render/core/animated/GIFImageLoader.h"

#include "render/core/Renderer.h"
#include "render/core/animated/GIFImage.h"
#include "render/gpu/Image.h"

namespace talvo::render {

GIFImageLoader::GIFImageLoader(GIFImageImpl& owner, int32_t index, uint32_t fileOffset)
    : StreamingLoaderBase(GetStreamingImageManager()), owner_(owner), index_(index), fileOffset_(fileOffset) {}

JobHandle GIFImageLoader::StartJob(IJobSystem& jobs) {
    return jobs.Add<image::GIFImageLoadJob>(
        jobs.GetDefaultJobQueue(0), image::GIFImageLoadJobInput{.path = owner_.GetPath(), .fileOffset = fileOffset_},
        [this](int32_t, image::GIFImageLoadJobResult result) { OnJobCompleted(std::move(result)); });
}

void GIFImageLoader::OnJobCompleted(image::GIFImageLoadJobResult result) {
    FinishJob();
    Image* image = GetImage();
    if (!result.pixels || image == nullptr) {
        MarkFailed();
        return;
    }
    // The pixels are kept until the upload finishes or is discarded, since Upload is given a
    // pointer into them.
    pending_ = std::move(result.pixels);
    if (!image->CreateWithTextureSize(pending_->width, pending_->height, pending_->allocWidth, pending_->allocHeight,
                                      TextureFormat::R8)) {
        pending_.reset();
        return;  // refused by the texture budget: the next Load tries again
    }
    Upload(pending_->Pixels());
}

void GIFImageLoader::OnUploadFinished(Image* image, bool success) {
    pending_.reset();
    if (success && image != nullptr) {
        // Nearest filtering keeps palette indices from being blended between texels.
        if (TextureObject* texture = image->GetTexture()) texture->SetFilter(TextureFilter::Nearest);
    }
    owner_.OnFrameUploaded(index_, success);
}

}  // namespace talvo::render
