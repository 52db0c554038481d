#pragma once
// What the render core knows of 3D scenes: the scene and card interfaces its callers use. Their
// drawing lives above the core (render/scene3d/), which makes the scenes through the factory it
// installs in the renderer.
//
// Matrices are 16 floats with the translation in elements 12 to 14 (glm's layout); a content
// point p lands at transform * p.

#include <glm/vec3.hpp>

#include "foundation/types/Bounds2D.h"

namespace talvo::render {

class DataImage;
class FileImage;
class GIFImage;
class IRenderImage;
class ScaledImage;
class ShapeModel;
class SwfImpostorModel;
class TextModel;
class UIModel;
class VideoImage;

class IEntity3D {
public:
    virtual ~IEntity3D() = default;
    virtual void GetTransform(float out[16]) const = 0;
    // The card's bounds follow it.
    virtual void SetTransform(const float matrix[16]) = 0;
    virtual void SetAlpha(float alpha) = 0;
    // One transform on every corner (alpha scale 1, offset 0); corner interpolation off.
    virtual void SetColorTransform(const glm::vec3& scale, const glm::vec3& offset) = 0;
    // A transform per corner, in the order (0, 0), (w, 0), (w, h), (0, h), interpolated across the card.
    virtual void SetCornerColorTransforms(const glm::vec3 scales[4], const glm::vec3 offsets[4]) = 0;
    // In content units: a model's bounds, or the picture's rectangle cut by the clip rectangle.
    virtual TBounds2D<float> GetBounds() const = 0;
    virtual void ClearShadow() = 0;
    // Only a change of scale or blur on a shadow that is on makes its picture be drawn again.
    virtual void SetShadow(float offsetX, float offsetY, float scale, float blur, float opacity, float r, float g,
                           float b) = 0;
    // The radius is kept within 0 and half the rectangle's smaller side.
    virtual void SetClipRect(float minX, float minY, float maxX, float maxY, float radius) = 0;
    virtual void ClearClipRect() = 0;
};

// Each creation returns the new entity, appended to the scene; null for a null argument.
class IScene3D {
public:
    // Deletes every entity.
    virtual ~IScene3D() = default;
    virtual IEntity3D* CreateEntityFromRenderImage(IRenderImage* image) = 0;
    virtual IEntity3D* CreateEntityFromScaledImage(ScaledImage* image) = 0;
    virtual IEntity3D* CreateEntityFromSWFImpostor(SwfImpostorModel* impostor) = 0;
    // Videos have no transparent pixels: their cards may take the opaque pre-pass.
    virtual IEntity3D* CreateEntityFromVideoImage(VideoImage* image) = 0;
    virtual IEntity3D* CreateEntityFromGIFImage(GIFImage* image) = 0;
    virtual IEntity3D* CreateEntityFromDataImage(DataImage* image) = 0;
    virtual IEntity3D* CreateEntityFromFileImage(FileImage* image) = 0;
    virtual IEntity3D* CreateEntityFromUIModel(UIModel* model) = 0;
    virtual IEntity3D* CreateEntityFromShapeModel(ShapeModel* model) = 0;
    virtual IEntity3D* CreateEntityFromTextModel(TextModel* model) = 0;
    // Deletes the entity; the last entity takes its place. One not in the scene is ignored.
    virtual void RemoveEntity(IEntity3D* entity) = 0;
};

}  // namespace talvo::render
