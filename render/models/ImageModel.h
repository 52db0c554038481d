#pragma once
// The render model of a bitmap: an image resource presented as a model. Its bounds are the image's
// pixel rectangle and its load state is the resource's; when the resource finishes loading or
// fails, the model's load listeners fire.

#include <cstdint>

#include "geometry/FillStyle.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ImageResource.h"
#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/models/RenderModel.h"

namespace talvo::render {

class ImageModelImpl final : public RenderModelBase<ImageModel>, public BitmapFillImage {
public:
    // The resource is not owned; it may report at once when it has already finished.
    explicit ImageModelImpl(ImageResource* resource);
    ~ImageModelImpl() override;

    ImageResource* GetImageResource() const { return resource_; }

    void GetBounds(TBounds2D<float>& bounds) const override;
    bool IsLoading() const override { return resource_->IsLoading(); }
    bool IsLoaded() const override { return resource_->IsLoaded(); }
    bool HasFailed() const override { return resource_->IsFailed(); }
    // Image textures are released through the image resource manager.
    void ReleaseGPUResources() override {}
    void Rebuild() override {}

private:
    ImageResource* resource_;
    int32_t stateCallbackId_ = 0;
};

ImageModel* CreateImageModel(ModelManager& models, ImageResource* resource);

}  // namespace talvo::render
