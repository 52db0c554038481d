/*
 * Shows an animated image. The constructor makes a ZEB image for the object's id, an image model
 * over it, and one image entity in the scene. Load asks the ZEB loader to fill the image.
 * OnImageLoaded then sizes and centres the entity and registers a state callback, whose first call
 * finishes loading. Until that happens, the bounds stay a point at the origin. The destructor
 * cancels the open request and the callback before it releases the model and the image.
 */
#include "viewer/views/AnimView.h"

#include <algorithm>

#include "foundation/log/Log.h"
#include "render/models/ImageModel.h"

namespace talvo::viewer {

AnimView::AnimView(const AnimViewResources& resources, ZAnimatedImage* object, IEntityViewObserver* observer)
    : EntityView(object, observer), object_(object), renderScene_(resources.scene), zebLoader_(resources.loader) {
    image_ = resources.images->MakeOwned(resources.images->CreateZEBImage(object->GetId()));
    imageModel_ = resources.models->MakeOwned(render::CreateImageModel(*resources.models, image_.get()));
    imageEntity_ = renderScene_->CreateImageEntity(imageModel_.get());
    // Hands the entity to the EntityView base.
    SyncRenderEntity(imageEntity_);
}

AnimView::~AnimView() {
    renderScene_->DestroyEntity(imageEntity_);
    // A callback id of 0 means none is pending: either it has already fired or it was never
    // registered.
    if (image_ && stateCallbackId_ != 0) image_->RemoveStateCallback(stateCallbackId_);
    if (loadRequestId_ != 0 && zebLoader_) zebLoader_->Cancel(loadRequestId_);
    // The model, made over the image, is released before the image.
    imageModel_.reset();
    image_.reset();
}

void AnimView::Load(AssetManager*) {
    NotifyLoading();
    // Without a loader, the load fails at once as a network failure, which still ends loading.
    if (!zebLoader_) {
        OnImageLoaded(mam::AssetStatus::errorNetworkCommunicationFailure);
        return;
    }
    // The callback captures this; the destructor's Cancel stops it from arriving after the view is
    // gone.
    loadRequestId_ = zebLoader_->Load(image_.get(), object_->mediaAssetId,
                                      [this](render::ZEBImage*, mam::AssetStatus status) { OnImageLoaded(status); });
}

void AnimView::OnImageLoaded(mam::AssetStatus status) {
    if (mam::IsErrorStatus(status)) {
        FinishLoading();
        log::Error("AnimView::Load: failed to create model.");
        return;
    }
    const Size2i size = image_->GetSize();
    sized_ = true;
    // Takes the longer side: for a 640×480 image, the scale is 1/640 and the offset (−320, −240)
    // centres it.
    scale_ = 1.0f / static_cast<float>(std::max(size.width, size.height));
    offset_ = glm::vec2(static_cast<float>(size.width) * -0.5f, static_cast<float>(size.height) * -0.5f);
    UpdateTransform();
    // An image that has already settled answers at once and returns 0.
    stateCallbackId_ = image_->AddStateCallback([this](bool) { OnImageStateChanged(); });
}

void AnimView::OnImageStateChanged() {
    // Cleared first so the destructor does not try to remove a callback that has already fired.
    stateCallbackId_ = 0;
    FinishLoading();
    // The image follows its own clock; the scene time has nothing to set.
}

void AnimView::UpdateTransform() {
    if (!GetRenderEntity()) return;
    Affine2D m(object_->GetTransform());
    m.Scale(static_cast<double>(scale_));
    // The offset applies in pixels before the scale: for x = 0 of a 640-wide image, 0 − 320 =
    // −320, which scales to −0.5.
    m.Translate(glm::dvec2(offset_));
    imageEntity_->SetTransform(m);
    // Until the loader has told the image its size the bounds stay the point at the origin.
    if (!sized_) return;
    const Size2i size = image_->GetSize();
    const float c = 0.5f * scale_;
    // For 640×480, c = 0.5/640, so the bounds run from (−0.5, −0.375) to (0.5, 0.375).
    localBounds_ = TBounds2D<float>(glm::vec2(-c * size.width, -c * size.height), glm::vec2(c * size.width, c * size.height));
    object_->SetContentChanged(true);
}

}  // namespace talvo::viewer
