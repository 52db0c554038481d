/*
 * Binds an image model to its image resource. The constructor registers a one-shot state callback
 * that passes the end of the resource's loading on to the model's load listeners. The destructor
 * withdraws that callback if it never fired, and the bounds come from the resource's pixel size.
 */
#include "render/models/ImageModel.h"

namespace talvo::render {

ImageResource* ImageModel::GetImageResource() const {
    return static_cast<const ImageModelImpl*>(impl_)->GetImageResource();
}

ImageModelImpl::ImageModelImpl(ImageResource* resource) : RenderModelBase(ModelKind::Image), resource_(resource) {
    stateCallbackId_ = resource_->AddStateCallback([this](bool) {
        // The fired callback is already forgotten by the resource, so the id is cleared and the
        // destructor does not remove it again.
        stateCallbackId_ = 0;
        NotifyLoaded(resource_->IsLoaded());
    });
}

ImageModelImpl::~ImageModelImpl() {
    if (stateCallbackId_ != 0) resource_->RemoveStateCallback(stateCallbackId_);
}

void ImageModelImpl::GetBounds(TBounds2D<float>& bounds) const {
    const Size2i size = resource_->GetSize();
    bounds = TBounds2D<float>(glm::vec2(0.0f), glm::vec2(static_cast<float>(size.width), static_cast<float>(size.height)));
}

ImageModel* CreateImageModel(ModelManager& models, ImageResource* resource) {
    return models.Create<ImageModelImpl>(resource);
}

}  // namespace talvo::render
