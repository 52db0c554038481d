#pragma once
// Streams the palette indices of one GIF frame into its render image: the upload queue decides
// when the decode job runs, the indices become a one-channel texture, and the owner hears when
// they are there. A frame that cannot be decoded is never tried again.

#include <cstdint>

#include "image/data/ImageData.h"
#include "image/gif/GIFFrameJobs.h"
#include "render/gpu/StreamingLoaderBase.h"

namespace talvo::render {

class GIFImageImpl;

class GIFImageLoader final : public StreamingLoaderBase {
public:
    GIFImageLoader(GIFImageImpl& owner, int32_t index, uint32_t fileOffset);

private:
    JobHandle StartJob(IJobSystem& jobs) override;
    void OnJobCompleted(image::GIFImageLoadJobResult result);
    void OnUploadFinished(Image* image, bool success) override;
    void OnUploadDiscarded() override { pending_.reset(); }

    GIFImageImpl& owner_;
    int32_t index_;
    uint32_t fileOffset_;
    image::ImageDataPtr pending_;
};

}  // namespace talvo::render
