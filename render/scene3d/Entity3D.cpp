/*
 * A card entity of a 3D scene: holds non-owning pointers to its picture or model, a transform,
 * colour, shadow and clip settings, and caches a world-space box. Setters that change the card's
 * extent clear `boundsValid_`, and UpdateBounds rebuilds the box and the shadow's rectangle and
 * placement only after such a change. Load listeners on files, GIFs and scaled images clear the
 * same flags once content arrives. Shadow pictures and cached renderings live in the image manager
 * and are removed on destruction.
 */
#include "render/scene3d/Entity3D.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include <glm/gtc/type_ptr.hpp>

#include "render/core/Renderer.h"
#include "render/models/ImageResource.h"
#include "render/models/RenderModel.h"
#include "render/models/ScaledImage.h"
#include "render/models/ShapeModel.h"
#include "render/vector/SWFImpostor.h"

namespace talvo::render {

namespace {

uint32_t NextEntityId() {
    // Starts at 1, and the atomic post-increment gives each caller, on any thread, a distinct
    // value.
    static std::atomic<uint32_t> next{1};
    return next++;
}

// Content units of a size in pixels.
glm::vec2 ToContentSize(const Size2i& size) {
    // One pixel is one content unit.
    return glm::vec2(static_cast<float>(size.width), static_cast<float>(size.height));
}

void RemovePicture(Image*& picture) {
    // The pointer is cleared even when there is no backend to remove from, so a second call does
    // nothing.
    if (picture != nullptr && Renderer::Get().HasBackend()) GetImageManager().RemoveImage(picture);
    picture = nullptr;
}

}  // namespace

Entity3D::Entity3D() : id_(NextEntityId()) {}

Entity3D::Entity3D(RenderModelImpl* model) : Entity3D() {
    model_ = model;
    if (model_ != nullptr && model_->GetKind() == ModelKind::Shape) {
        static_cast<ShapeModelImpl*>(model_)->EnsureLOD(1);
    }
}

Entity3D::Entity3D(ImageResourceImpl* resource, bool opaque) : Entity3D() {
    contentKind_ = Content3DKind::ImageResource;
    resource_ = resource;
    opaque_ = opaque;
    // Only these two resource types are listened to; other resources get no reload of bounds or
    // shadow.
    if (resource_ != nullptr && (resource_->GetType() == ImageResourceType::File || resource_->GetType() == ImageResourceType::GIF)) {
        ListenToImage();
    }
}

Entity3D::Entity3D(IRenderImage* image) : Entity3D() {
    contentKind_ = Content3DKind::RenderImage;
    renderImage_ = image;
}

Entity3D::Entity3D(ScaledImageImpl* image) : Entity3D() {
    contentKind_ = Content3DKind::ScaledImage;
    scaledImage_ = image;
    // Left null so that GetBounds takes the picture's size, not a model's.
    model_ = nullptr;
    if (scaledImage_ != nullptr) ListenToModel();
}

Entity3D::Entity3D(SWFImpostorImpl* impostor) : Entity3D() {
    contentKind_ = Content3DKind::SWFImpostor;
    impostor_ = impostor;
}

Entity3D::~Entity3D() {
    RemovePicture(shadow_.picture);
    RemovePicture(cachedRender);
    // A listener id of 0 means none was registered or it has already fired, so nothing is removed.
    if (imageListener_ != 0 && resource_ != nullptr) resource_->RemoveListener(imageListener_);
    if (modelListener_ != 0 && scaledImage_ != nullptr) scaledImage_->RemoveLoadListener(modelListener_);
    contentKind_ = Content3DKind::None;
    resource_ = nullptr;
    renderImage_ = nullptr;
    scaledImage_ = nullptr;
    impostor_ = nullptr;
}

void Entity3D::ListenToImage() {
    // The listener fires once; its id is forgotten then, since ids are handed out again afterwards.
    imageListener_ = resource_->OnLoaded([this](bool success) {
        imageListener_ = 0;
        OnContentLoaded(success);
    });
}

void Entity3D::ListenToModel() {
    modelListener_ = scaledImage_->OnLoaded([this](bool success) {
        modelListener_ = 0;
        OnContentLoaded(success);
    });
}

void Entity3D::OnContentLoaded(bool success) {
    // A failed load leaves the cached bounds and shadow as they were.
    if (!success) return;
    boundsValid_ = false;
    shadow_.pictureValid = false;
}

void Entity3D::InvalidateShadowAndBounds() {
    shadow_.pictureValid = false;
    boundsValid_ = false;
}

// glm stores the matrix column by column, which matches the 16-float layout.
void Entity3D::GetTransform(float out[16]) const { std::memcpy(out, glm::value_ptr(transform_), sizeof(float) * 16); }

void Entity3D::SetTransform(const float matrix[16]) {
    transform_ = glm::make_mat4(matrix);
    boundsValid_ = false;
}

void Entity3D::SetColorTransform(const glm::vec3& scale, const glm::vec3& offset) {
    for (CornerColorTransform& corner : corners_) {
        // Alpha scale 1 and offset 0 leave alpha as it was; only colour is transformed.
        corner.scale = glm::vec4(scale, 1.0f);
        corner.offset = glm::vec4(offset, 0.0f);
    }
    cornerColors_ = false;
}

void Entity3D::SetCornerColorTransforms(const glm::vec3 scales[4], const glm::vec3 offsets[4]) {
    for (int32_t i = 0; i < 4; ++i) {
        corners_[i].scale = glm::vec4(scales[i], 1.0f);
        corners_[i].offset = glm::vec4(offsets[i], 0.0f);
    }
    cornerColors_ = true;
}

glm::vec2 Entity3D::GetContentSize() const {
    switch (contentKind_) {
        case Content3DKind::ImageResource:
            return resource_ != nullptr ? ToContentSize(resource_->GetSize()) : glm::vec2(0.0f);
        case Content3DKind::RenderImage:
            return renderImage_ != nullptr ? ToContentSize(renderImage_->GetSize()) : glm::vec2(0.0f);
        case Content3DKind::ScaledImage:
            return scaledImage_ != nullptr ? ToContentSize(scaledImage_->GetSize()) : glm::vec2(0.0f);
        case Content3DKind::SWFImpostor: {
            if (impostor_ == nullptr) return glm::vec2(0.0f);
            TBounds2D<float> bounds;
            impostor_->GetBounds(bounds);
            // An empty bounds gives a zero size instead of a negative one.
            return bounds.IsEmpty() ? glm::vec2(0.0f) : bounds.GetSize();
        }
        case Content3DKind::None:
            break;
    }
    return glm::vec2(0.0f);
}

TBounds2D<float> Entity3D::GetBounds() const {
    // A model's own bounds are used as they stand; the clip rectangle is not applied to them.
    if (model_ != nullptr) {
        TBounds2D<float> bounds;
        model_->GetBounds(bounds);
        return bounds;
    }
    // The picture covers the rectangle from the origin to its size, cut down to the clip rectangle
    // when one is set.
    TBounds2D<float> bounds(glm::vec2(0.0f), GetContentSize());
    if (!clipRect_.IsEmpty()) bounds.Intersect(clipRect_);
    return bounds;
}

void Entity3D::ClearShadow() {
    RemovePicture(shadow_.picture);
    shadow_.enabled = false;
    InvalidateShadowAndBounds();
}

void Entity3D::SetShadow(float offsetX, float offsetY, float scale, float blur, float opacity, float r, float g,
                         float b) {
    // Only scale and blur change the blurred picture; offset, opacity and colour are applied when
    // it is placed and drawn, so they keep it.
    if (shadow_.enabled && (scale != shadow_.scale || blur != shadow_.blur)) shadow_.pictureValid = false;
    shadow_.offsetX = offsetX;
    shadow_.offsetY = offsetY;
    shadow_.scale = scale;
    shadow_.blur = blur;
    shadow_.opacity = opacity;
    shadow_.color = glm::vec3(r, g, b);
    shadow_.enabled = true;
    boundsValid_ = false;
}

void Entity3D::SetClipRect(float minX, float minY, float maxX, float maxY, float radius) {
    clipRect_ = TBounds2D<float>(glm::vec2(minX, minY), glm::vec2(maxX, maxY));
    const float halfSide = 0.5f * std::min(clipRect_.GetWidth(), clipRect_.GetHeight());
    // Clamped to 0 through half the shorter side; a 100 x 40 clip with radius 30 gets 20.
    radius_ = std::min(std::max(radius, 0.0f), halfSide);
    InvalidateShadowAndBounds();
}

void Entity3D::ClearClipRect() {
    clipRect_ = TBounds2D<float>();
    radius_ = 0.0f;
    InvalidateShadowAndBounds();
}

void Entity3D::UpdateBounds() {
    if (boundsValid_) return;
    const TBounds2D<float> content = GetBounds();
    TBounds2D<float> local = content;
    if (shadow_.enabled) {
        shadow_.rect = content.ScaledAboutCenter(shadow_.scale).Inflated(3.0f * shadow_.blur);
        shadow_.quadMatrix = glm::mat4(1.0f);
        shadow_.quadMatrix[3][0] =
            content.min.x + shadow_.offsetX - 0.5f * (shadow_.rect.GetWidth() - content.GetWidth());
        shadow_.quadMatrix[3][1] =
            content.min.y + shadow_.offsetY - 0.5f * (shadow_.rect.GetHeight() - content.GetHeight());
        // Where the shadow lands, offset included, so that culling never drops a visible shadow.
        local.Extend(shadow_.rect.Translated(glm::vec2(shadow_.offsetX, shadow_.offsetY)));
    }
    glm::vec2 corners[4];
    local.GetCorners(corners);
    // Inverted start, so the first corner sets both min and max.
    worldBounds_.min = glm::vec3(std::numeric_limits<float>::max());
    worldBounds_.max = glm::vec3(-std::numeric_limits<float>::max());
    for (const glm::vec2& corner : corners) {
        // The affine part only: the perspective row stays out of the box.
        const glm::vec3 p = glm::vec3(transform_[0]) * corner.x + glm::vec3(transform_[1]) * corner.y +
                            glm::vec3(transform_[3]);
        worldBounds_.min = glm::min(worldBounds_.min, p);
        worldBounds_.max = glm::max(worldBounds_.max, p);
    }
    boundsValid_ = true;
}

}  // namespace talvo::render
