#include "render/models/LoadingProxyModel.h"

#include <utility>

#include "render/core/ModelManager.h"

namespace talvo::render {

LoadingProxyModelImpl::LoadingProxyModelImpl(const TBounds2D<float>& bounds, std::function<void()> callback)
    : RenderModelBase(kModelLoadingProxy), callback_(std::move(callback)), bounds_(bounds) {}

void LoadingProxyModelImpl::Update() {
    if (callback_) callback_();
}

LoadingProxyModel* ModelManager::CreateLoadingProxyModel(const TBounds2D<float>& bounds, std::function<void()> callback) {
    return Create<LoadingProxyModelImpl>(bounds, std::move(callback));
}

}  // namespace talvo::render
