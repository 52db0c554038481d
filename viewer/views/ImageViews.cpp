/*
 * ImageView makes the model and entity over a tiled image it does not own. It registers a state
 * callback that forwards the settled result, and it crops to the mask. ZImageView wraps one and
 * routes that callback into EntityView's loading notifications.
 */
#include "viewer/views/ImageViews.h"

#include "render/models/ImageModel.h"

namespace talvo::viewer {

ImageView::ImageView(const ImageViewResources& resources, const TransformedImageComponent& component,
                     const MediaAsset& media, render::TiledImage* image)
    : component_(&component),
      media_(&media),
      loader_(resources.loader),
      scene_(resources.scene),
      image_(image),
      bounds_(component.GetLocalBounds()),
      sourceOffset_(-component.GetSourceCenter()) {
    model_ = resources.models->MakeOwned(render::CreateImageModel(*resources.models, image_));
    // Ignored by the image once it has loaded or failed.
    image_->SetSize(static_cast<int32_t>(component.width), static_cast<int32_t>(component.height));
    stateCallbackId_ = image_->AddStateCallback([this](bool loaded) {
        // The id is zeroed so the destructor does not remove a callback that has already fired.
        stateCallbackId_ = 0;
        if (loadedCallback_) loadedCallback_(loaded);
    });
    entity_ = scene_->CreateImageEntity(model_.get());
    if (component.mask) {
        const TBounds2D<float>& mask = *component.mask;
        // The mask is given as the object shows the image: mirrored when flipped.
        const float x = component.isFlipped ? static_cast<float>(component.width) - mask.max.x : mask.min.x;
        entity_->SetCrop(x, mask.min.y, mask.GetWidth(), mask.GetHeight());
    }
}

ImageView::~ImageView() {
    // The entity goes and the callback is removed before the model is released.
    scene_->DestroyEntity(entity_);
    if (stateCallbackId_ != 0) image_->RemoveStateCallback(stateCallbackId_);
    model_.reset();
    loadedCallback_ = nullptr;
}

void ImageView::Load() {
    if (loader_) loader_->Load(image_, *media_);
}

void ImageView::UpdateTransform(const SimilarityTransform& placement) {
    Affine2D m = PlacementMatrix(placement, component_->isFlipped);
    // Multiplying on the right applies the source offset before the placement.
    m *= Affine2D(sourceOffset_);
    entity_->SetTransform(m);
}

ZImageView::ZImageView(const ImageViewResources& resources, ZImage* object, render::TiledImage* image,
                       IEntityViewObserver* observer)
    : EntityView(object, observer), imageView_(resources, *object, *object, image) {
    // imageView_ is built in the initialiser list, so its entity exists here.
    SyncRenderEntity(imageView_.GetEntity());
}

void ZImageView::Load(AssetManager*) {
    NotifyLoading();
    // The callback is set before Load so this load's result reaches FinishLoading. The flag is
    // ignored, so a failed image still counts as finished.
    imageView_.SetLoadedCallback([this](bool) { FinishLoading(); });
    imageView_.Load();
}

// Mirroring comes from the component's isFlipped rather than the object's content flag.
void ZImageView::UpdateTransform() { imageView_.UpdateTransform(GetObject()->GetTransform()); }

}  // namespace talvo::viewer
