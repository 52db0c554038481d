#pragma once
// The view of an animated image: a ZEB image filled by the scene view's ZEB loader, drawn through an
// image model by one image entity. Once the loader knows the image's pixel size the entity is
// scaled so that the image's longer side spans one unit, centred on the object's origin: the
// placement's scale alone sets its size on the canvas. The image times its own frames.

#include <cstdint>

#include "render/core/ImageResourceManager.h"
#include "render/models/ModelManager.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tiles/ZEBImageLoader.h"
#include "viewer/views/EntityView.h"

namespace talvo::viewer {

struct AnimViewResources {
    render::Scene* scene = nullptr;
    render::ImageResourceManager* images = nullptr;
    render::ModelManager* models = nullptr;
    ZEBImageLoader* loader = nullptr;
};

class AnimView final : public EntityView {
public:
    AnimView(const AnimViewResources& resources, ZAnimatedImage* object, IEntityViewObserver* observer);
    // Cancels an open request and drops the state callback, so nothing reaches a destroyed view.
    ~AnimView() override;

    TBounds2D<float> GetBounds() const override { return localBounds_; }
    void Load(AssetManager* assets) override;

    render::ZEBImage* GetImage() const { return image_.get(); }

protected:
    void UpdateTransform() override;

private:
    void OnImageLoaded(mam::AssetStatus status);
    void OnImageStateChanged();

    ZAnimatedImage* object_;
    render::Scene* renderScene_;
    render::ImageEntity* imageEntity_ = nullptr;
    render::ImageResourcePtr<render::ZEBImage> image_;
    render::ModelPtr<render::ImageModel> imageModel_;
    int32_t stateCallbackId_ = 0;
    TBounds2D<float> localBounds_{glm::vec2(0.0f), glm::vec2(0.0f)};
    bool sized_ = false;
    float scale_ = 1.0f;
    glm::vec2 offset_{0.0f};
    ZEBImageLoader* zebLoader_;
    int32_t loadRequestId_ = 0;
};

}  // namespace talvo::viewer
