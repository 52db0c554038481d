#pragma once
// The render model of an image file shown no larger than a given size. A worker writes a shrunk
// copy into a destination folder when the file is larger; the model then streams that file (or the
// source itself) into a render image. The copy lives as long as the model.

#include <cstdint>
#include <string>

#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "image/jobs/ImageInfoJobs.h"
#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/models/RenderModel.h"

namespace talvo::render {

class Image;
class ImageManager;

class ScaledImageImpl final : public RenderModelBase<ScaledImage> {
public:
    // Queues the resize job at once. `name` becomes a file name in `destination`: one that could
    // leave the folder makes the job fail.
    ScaledImageImpl(ImageManager& images, const std::string& name, int32_t size, const Path& source,
                    const Path& destination);
    ~ScaledImageImpl() override;

    // The picture's texture once it holds data, else null.
    TextureObject* GetTexture();
    // The picture's size once it exists, else 1 x 1.
    Size2i GetImageSize() const;
    // The size of the picture shown; (0, 0) until the job has finished.
    Size2i GetSize() const { return size_; }
    const Path& GetOutputPath() const { return outputPath_; }
    Image* GetImage() const { return image_; }
    // Asks the picture to load, or moves the pending job to the front of its queue.
    void RequestTexture();

    void GetBounds(TBounds2D<float>& bounds) const override;
    bool IsLoading() const override { return job_.IsValid(); }
    bool IsLoaded() const override { return image_ != nullptr; }
    bool HasFailed() const override { return image_ == nullptr && !job_.IsValid(); }
    void ReleaseGPUResources() override {}
    void Rebuild() override {}

private:
    void OnCompleted(ResizeImageJobResult result);

    ImageManager& images_;
    Path outputPath_;
    Size2i size_{0, 0};
    JobHandle job_;
    Image* image_ = nullptr;
};

ScaledImage* CreateScaledImage(ModelManager& models, ImageManager& images, const std::string& name, int32_t size,
                               const Path& source, const Path& destination);

}  // namespace talvo::render
