#pragma once
// A flat card of a 3D scene: one picture (an image resource, any render image, a scaled image or a
// SWF impostor) or one render model (shape, text or UI), placed with a full 4 x 4 transform, with
// an alpha, a colour transform per corner, an optional blurred drop shadow and an optional clip
// rectangle with rounded corners. The entity owns neither its picture nor its model: both must
// outlive it.
//
// Matrices are 16 floats with the translation in elements 12 to 14 (glm's layout); a content
// point p lands at transform * p.

#include <cstdint>
#include <utility>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/core/Scene3DInterface.h"

namespace talvo::render {

class IRenderImage;
class Image;
class ImageResourceImpl;
class RenderModelImpl;
class ScaledImageImpl;
class SWFImpostorImpl;

// What a picture entity shows.
enum class Content3DKind : int32_t {
    None = -1,  // a model entity
    ImageResource = 0,
    RenderImage = 1,
    ScaledImage = 2,
    SWFImpostor = 3,
};

struct CornerColorTransform {
    glm::vec4 scale{1.0f};
    glm::vec4 offset{0.0f};
};

struct DropShadow3D {
    bool enabled = false;
    float blur = 0.0f;  // content units
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scale = 1.0f;
    float opacity = 1.0f;
    glm::vec3 color{1.0f};
    Image* picture = nullptr;  // the blurred picture, made by the first shadow draw
    bool pictureValid = false;
    TBounds2D<float> rect;  // the shadow's rectangle in content units
    glm::mat4 quadMatrix{1.0f};  // places the picture, offset included
};

// Axis-aligned box in world space.
struct Box3D {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

class Entity3D final : public IEntity3D, NonCopyable {
public:
    // A model entity; a shape model's level of detail 1 is made at once.
    explicit Entity3D(RenderModelImpl* model);
    // Picture entities. Files, animated images and scaled images are listened to: once loaded the
    // card's bounds and shadow are worked out again.
    Entity3D(ImageResourceImpl* resource, bool opaque);
    explicit Entity3D(IRenderImage* image);
    explicit Entity3D(ScaledImageImpl* image);
    explicit Entity3D(SWFImpostorImpl* impostor);
    // Removes the shadow picture and the cached rendering from the image manager and stops listening.
    ~Entity3D() override;

    void GetTransform(float out[16]) const override;
    void SetTransform(const float matrix[16]) override;
    void SetAlpha(float alpha) override { alpha_ = alpha; }
    void SetColorTransform(const glm::vec3& scale, const glm::vec3& offset) override;
    void SetCornerColorTransforms(const glm::vec3 scales[4], const glm::vec3 offsets[4]) override;
    TBounds2D<float> GetBounds() const override;
    void ClearShadow() override;
    void SetShadow(float offsetX, float offsetY, float scale, float blur, float opacity, float r, float g,
                   float b) override;
    void SetClipRect(float minX, float minY, float maxX, float maxY, float radius) override;
    void ClearClipRect() override;

    // The world box of the card and its shadow (no perspective divide); nothing while it is valid.
    void UpdateBounds();
    // The picture's size in content units; (0, 0) for a model entity.
    glm::vec2 GetContentSize() const;

    // Never reused while the process lives: it names the entity's pictures in the image manager.
    uint32_t GetId() const { return id_; }
    const glm::mat4& GetTransformMatrix() const { return transform_; }
    float GetAlpha() const { return alpha_; }
    const CornerColorTransform* GetCornerColors() const { return corners_; }
    bool HasCornerColors() const { return cornerColors_; }
    bool IsOpaque() const { return opaque_; }
    bool HasBoundsValid() const { return boundsValid_; }
    const Box3D& GetWorldBounds() const { return worldBounds_; }
    const TBounds2D<float>& GetClipRect() const { return clipRect_; }
    float GetCornerRadius() const { return radius_; }
    DropShadow3D& GetShadow() { return shadow_; }
    const DropShadow3D& GetShadow() const { return shadow_; }

    RenderModelImpl* GetModel() const { return model_; }
    Content3DKind GetContentKind() const { return contentKind_; }
    ImageResourceImpl* GetImageResource() const { return resource_; }
    IRenderImage* GetRenderImage() const { return renderImage_; }
    ScaledImageImpl* GetScaledImage() const { return scaledImage_; }
    SWFImpostorImpl* GetSWFImpostor() const { return impostor_; }

    // Off-screen renderings draw the card from another placement: swaps it in, and back out again
    // with a second call. The world bounds are left alone.
    void SwapPlacement(glm::mat4& transform, float& alpha) {
        std::swap(transform_, transform);
        std::swap(alpha_, alpha);
    }

    // Set by each draw of the scene for the entities that passed culling.
    glm::mat4 mvp{1.0f};
    float depthKey = 0.0f;

    // The last off-screen rendering of a shape model.
    Image* cachedRender = nullptr;
    bool cachedRenderValid = false;

private:
    Entity3D();
    void ListenToImage();
    void ListenToModel();
    void OnContentLoaded(bool success);
    void InvalidateShadowAndBounds();

    uint32_t id_;
    RenderModelImpl* model_ = nullptr;
    glm::mat4 transform_{1.0f};
    float alpha_ = 1.0f;
    CornerColorTransform corners_[4];
    bool cornerColors_ = false;
    Box3D worldBounds_;
    bool boundsValid_ = false;
    DropShadow3D shadow_;
    TBounds2D<float> clipRect_;
    float radius_ = 0.0f;
    bool opaque_ = false;
    Content3DKind contentKind_ = Content3DKind::None;
    ImageResourceImpl* resource_ = nullptr;
    IRenderImage* renderImage_ = nullptr;
    ScaledImageImpl* scaledImage_ = nullptr;
    SWFImpostorImpl* impostor_ = nullptr;
    int32_t imageListener_ = 0;
    int32_t modelListener_ = 0;
};

}  // namespace talvo::render
