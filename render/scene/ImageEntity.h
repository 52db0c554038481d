#pragma once
// An entity that draws an image model, optionally cropped to a rectangle. Its bounds follow the
// model as it loads: the image's pixel rectangle (cut by the crop) once the model reports loaded.

#include "render/scene/Entity.h"

namespace talvo::render {

class ImageModel;
class ImageModelImpl;

class ImageEntity : public Entity {
public:
    // Crops to (x, y) - (x + width, y + height) in image pixels.
    void SetCrop(float x, float y, float width, float height);

private:
    friend class ImageEntityImpl;
    explicit ImageEntity(EntityImpl* impl) : Entity(impl) {}
};

class ImageEntityImpl final : public EntityImpl {
public:
    ImageEntityImpl(SceneImpl* scene, ImageModelImpl* model);
    ~ImageEntityImpl() override;

    ImageEntity* GetHandle() const { return static_cast<ImageEntity*>(EntityImpl::GetHandle()); }

    // As stored: empty until the model has loaded, or when the crop misses the image.
    TBounds2D<float> GetBounds() override { return bounds_; }
    void SetCrop(float x, float y, float width, float height);
    const TBounds2D<float>& GetCrop() const { return crop_; }

private:
    void RefreshBounds();

    ImageEntity imageHandle_{this};
    TBounds2D<float> bounds_;
    TBounds2D<float> crop_;  // empty: no cropping
    int32_t loadListenerId_ = 0;
};

}  // namespace talvo::render
