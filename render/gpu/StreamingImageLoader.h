#pragma once
// Fills an image from a file decoded on a worker thread: the upload queue decides every frame
// which decode jobs run first, and uploads the pixels within the frame's ration. A file that fails
// to decode is never tried again through this loader.

#include <cstdint>

#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "image/data/ImageData.h"
#include "render/gpu/ImageLoaders.h"
#include "render/gpu/ImageUploadQueue.h"

namespace talvo::render {

class ImageManager;
struct ImageLoaderJobResult;

class StreamingImageLoader final : public IStreamingImageLoader, public IImageUploadCallback {
public:
    class ICallback {
    public:
        virtual ~ICallback() = default;
        virtual void OnLoadFinished(Image* image, bool success) = 0;
    };

    StreamingImageLoader(ImageManager& images, ImageUploadQueue& uploads, Path path, image::ImageAllocPadding padding,
                         ICallback* callback);
    ~StreamingImageLoader() override;

    void Load(Image& image) override;
    bool IsLoading(const Image&) const override { return streamingRequest_ != nullptr || uploadRequest_ != nullptr; }
    void IssueLoadJob() override;
    void PrioritizeJob() override;
    void CancelJob() override;
    void OnImageUploaded(Image* image, bool success) override;
    // A device loss is no failure: the loader goes back to idle and the next Load streams again.
    void OnUploadDropped(Image* image) override;

    const Path& GetPath() const { return path_; }
    bool HasFailed() const { return failed_; }

private:
    void OnJobCompleted(ImageLoaderJobResult result);

    ImageManager& images_;
    ImageUploadQueue& uploads_;
    Path path_;
    image::ImageAllocPadding padding_;
    Image* image_ = nullptr;
    ImageUploadQueue::StreamingRequest* streamingRequest_ = nullptr;
    JobHandle job_;
    image::ImageDataPtr pixels_;
    ImageUploadQueue::UploadRequest* uploadRequest_ = nullptr;
    bool failed_ = false;
    ICallback* callback_;
};

}  // namespace talvo::render
