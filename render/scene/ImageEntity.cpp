/*
 * Keeps an image entity's bounds as a stored value, recomputed from the model's bounds and the
 * crop when the model reports loaded or the crop changes. Each recompute is reported through
 * NotifyBoundsChanged.
 */
#include "render/scene/ImageEntity.h"

#include <algorithm>

#include "render/models/ImageModel.h"

namespace talvo::render {

void ImageEntity::SetCrop(float x, float y, float width, float height) {
    static_cast<ImageEntityImpl*>(GetImpl())->SetCrop(x, y, width, height);
}

ImageEntityImpl::ImageEntityImpl(SceneImpl* scene, ImageModelImpl* model)
    : EntityImpl(scene, model, EntityKind::Image, &imageHandle_) {
    if (model != nullptr) {
        // A model that has already loaded calls back at once.
        loadListenerId_ = model->OnLoaded([this](bool loaded) {
            // A failed load leaves the bounds as they were.
            if (loaded) RefreshBounds();
        });
    }
    RefreshBounds();
}

ImageEntityImpl::~ImageEntityImpl() {
    // An id of 0 means no listener was registered, because there was no model.
    if (GetModel() != nullptr && loadListenerId_ != 0) GetModel()->RemoveLoadListener(loadListenerId_);
}

void ImageEntityImpl::SetCrop(float x, float y, float width, float height) {
    crop_ = TBounds2D<float>(glm::vec2(x, y), glm::vec2(x + width, y + height));
    RefreshBounds();
}

void ImageEntityImpl::RefreshBounds() {
    // The bounds are reset first, so without a model they stay empty.
    bounds_ = TBounds2D<float>();
    if (GetModel() != nullptr) GetModel()->GetBounds(bounds_);
    if (!crop_.IsEmpty()) {
        // Intersects with the crop; a crop that misses the image leaves min above max, which reads
        // as empty.
        bounds_.min = glm::max(bounds_.min, crop_.min);
        bounds_.max = glm::min(bounds_.max, crop_.max);
    }
    NotifyBoundsChanged();
}

}  // namespace talvo::render
