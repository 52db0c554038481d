#pragma once
// Image objects drawn as one tiled, mipmapped image. `ImageView` does the work (entity, model,
// crop to the mask, placement) and is shared with the background's image layers; `ZImageView` is
// the entity view of an image object. The image's content loads asynchronously: the view finishes
// once the image has settled (loaded or failed) and is ready to render once its small levels are in
// memory.

#include <cstdint>
#include <functional>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/SimilarityTransform.h"
#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/models/TiledImage.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/Scene.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/scene/Components.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tiles/ITiledImageLoader.h"
#include "viewer/views/EntityView.h"

namespace talvo::viewer {

// What image views are made with. The tiled image comes from the document's model maps (one per
// media cache name); the views never own it.
struct ImageViewResources {
    render::Scene* scene = nullptr;
    render::ModelManager* models = nullptr;
    ITiledImageLoader* loader = nullptr;
};

class ImageView {
public:
    using LoadedCallback = std::function<void(bool loaded)>;

    ImageView(const ImageViewResources& resources, const TransformedImageComponent& component,
              const MediaAsset& media, render::TiledImage* image);
    ~ImageView();
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

    void SetLoadedCallback(LoadedCallback callback) { loadedCallback_ = std::move(callback); }
    // Asks the loader to fill the image.
    void Load();
    // The image drawn with the centre of its shown part (mask or whole image) on the placement's
    // origin, mirrored first when the component is flipped.
    void UpdateTransform(const SimilarityTransform& placement);

    render::ImageEntity* GetEntity() const { return entity_; }
    render::TiledImage* GetImage() const { return image_; }
    const TBounds2D<float>& GetBounds() const { return bounds_; }

private:
    const TransformedImageComponent* component_;
    const MediaAsset* media_;
    ITiledImageLoader* loader_;
    render::Scene* scene_;
    LoadedCallback loadedCallback_;
    render::ModelPtr<render::ImageModel> model_;
    render::TiledImage* image_;
    int32_t stateCallbackId_ = 0;
    render::ImageEntity* entity_ = nullptr;
    TBounds2D<float> bounds_;
    glm::dvec2 sourceOffset_;
};

class ZImageView final : public EntityView {
public:
    ZImageView(const ImageViewResources& resources, ZImage* object, render::TiledImage* image,
               IEntityViewObserver* observer);

    TBounds2D<float> GetBounds() const override { return imageView_.GetBounds(); }
    bool IsAsyncLoaded() const override { return true; }
    bool IsReadyToRender() const override { return imageView_.GetImage()->AreStaticLevelsLoaded(); }
    // Finishes once the image has settled, loaded or failed.
    void Load(AssetManager* assets) override;

    const ImageView& GetImageView() const { return imageView_; }

protected:
    void UpdateTransform() override;

private:
    ImageView imageView_;
};

}  // namespace talvo::viewer
