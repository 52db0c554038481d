#pragma once
// Streams the palette indices of one GIF frame into its render image: the upload queue decides
// when the decode job runs, the indices become a one-channel texture, and the owner hears when
// they are there. A frame that cannot be decoded is never tried again.

#include <cstdint>

#include "foundation/jobs/JobHandle.h"
#include "image/data/ImageData.h"
#include "image/gif/GIFFrameJobs.h"
#include "render/gpu/ImageLoaders.h"
#include "render/gpu/ImageUploadQueue.h"

namespace talvo::render {

class GIFImageImpl;

class GIFImageLoader final : public IStreamingImageLoader, public IImageUploadCallback {
public:
    GIFImageLoader(GIFImageImpl& owner, int32_t index, uint32_t fileOffset)
        : owner_(owner), index_(index), fileOffset_(fileOffset) {}
    ~GIFImageLoader() override;

    void Load(Image& image) override;
    bool IsLoading(const Image&) const override { return streamingRequest_ != nullptr || uploadRequest_ != nullptr; }
    void IssueLoadJob() override;
    void PrioritizeJob() override;
    void CancelJob() override;
    void OnImageUploaded(Image* image, bool success) override;
    // A device loss is no failure: back to idle, the next Load streams again.
    void OnUploadDropped(Image* image) override;

    bool HasFailed() const { return failed_; }

private:
    void OnJobCompleted(image::GIFImageLoadJobResult result);

    GIFImageImpl& owner_;
    int32_t index_;
    uint32_t fileOffset_;
    Image* image_ = nullptr;
    ImageUploadQueue::StreamingRequest* streamingRequest_ = nullptr;
    ImageUploadQueue::UploadRequest* uploadRequest_ = nullptr;
    JobHandle job_;
    image::ImageDataPtr pending_;
    bool failed_ = false;
};

}  // namespace talvo::render
