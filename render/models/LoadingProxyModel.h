#pragma once
// A placeholder model for content that is not loaded yet: it occupies its rectangle in a scene and
// draws nothing, but every time the canvas drawing reaches an entity showing it, its callback runs,
// so the content's owner can start or advance loading exactly while the place is on screen. It never
// finishes loading; the owner replaces it with the real model.

#include <functional>

#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/models/RenderModel.h"

namespace talvo::render {

class LoadingProxyModelImpl final : public RenderModelBase<LoadingProxyModel> {
public:
    LoadingProxyModelImpl(const TBounds2D<float>& bounds, std::function<void()> callback);

    // Runs the callback (nothing when it is empty); once per frame for each entity drawn.
    void Update();

    void GetBounds(TBounds2D<float>& bounds) const override { bounds = bounds_; }
    bool IsLoading() const override { return true; }
    bool IsLoaded() const override { return false; }
    bool HasFailed() const override { return false; }
    void ReleaseGPUResources() override {}
    void Rebuild() override {}

private:
    std::function<void()> callback_;
    TBounds2D<float> bounds_;
};

// Makes a loading proxy in `models` covering `bounds`.
LoadingProxyModel* CreateLoadingProxyModel(ModelManager& models, const TBounds2D<float>& bounds,
                                           std::function<void()> callback);

}  // namespace talvo::render
