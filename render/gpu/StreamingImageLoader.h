#pragma once
// Fills an image from a file decoded on a worker thread: the upload queue decides every frame
// which decode jobs run first, and uploads the pixels within the frame's ration. A file that fails
// to decode is never tried again through this loader.

#include <cstdint>

#include "foundation/path/Path.h"
#include "image/data/ImageData.h"
#include "render/gpu/StreamingLoaderBase.h"

namespace talvo::render {

class ImageManager;
struct ImageLoaderJobResult;

class StreamingImageLoader final : public StreamingLoaderBase {
public:
    class ICallback {
    public:
        virtual ~ICallback() = default;
        virtual void OnLoadFinished(Image* image, bool success) = 0;
    };

    StreamingImageLoader(ImageManager& images, ImageUploadQueue& uploads, Path path, image::ImageAllocPadding padding,
                         ICallback* callback);

    const Path& GetPath() const { return path_; }

private:
    JobHandle StartJob(IJobSystem& jobs) override;
    void OnJobCompleted(ImageLoaderJobResult result);
    void OnUploadFinished(Image* image, bool success) override;
    void OnUploadDiscarded() override { pixels_.reset(); }

    ImageManager& images_;
    Path path_;
    image::ImageAllocPadding padding_;
    image::ImageDataPtr pixels_;
    ICallback* callback_;
};

}  // namespace talvo::render
