/*
 * Makes placeholder models through the model manager; each keeps a fixed rectangle and a callback
 * that Update runs on every call.
 */
#include "render/models/LoadingProxyModel.h"

#include <utility>


namespace talvo::render {

LoadingProxyModelImpl::LoadingProxyModelImpl(const TBounds2D<float>& bounds, std::function<void()> callback)
    : RenderModelBase(ModelKind::LoadingProxy), callback_(std::move(callback)), bounds_(bounds) {}

void LoadingProxyModelImpl::Update() {
    // An empty callback is allowed and makes Update do nothing.
    if (callback_) callback_();
}

LoadingProxyModel* CreateLoadingProxyModel(ModelManager& models, const TBounds2D<float>& bounds,
                                           std::function<void()> callback) {
    return models.Create<LoadingProxyModelImpl>(bounds, std::move(callback));
}

}  // namespace talvo::render
