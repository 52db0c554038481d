#pragma once
// A 3D scene: the cards (Entity3D) it owns, in creation order. The renderer owns the scenes
// (RendererInterface::CreateScene3D); Scene3DRenderer draws one into a render context.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/scene3d/Entity3D.h"

namespace talvo::render {

class DataImage;
class FileImage;
class GIFImage;
class IRenderImage;
class ScaledImage;
class ShapeModel;
class SWFImpostorModel;
class TextModel;
class UIModel;
class VideoImage;

// Each creation returns the new entity, appended to the scene; null for a null argument.
class IScene3D {
public:
    // Deletes every entity.
    virtual ~IScene3D() = default;
    virtual IEntity3D* CreateEntityFromRenderImage(IRenderImage* image) = 0;
    virtual IEntity3D* CreateEntityFromScaledImage(ScaledImage* image) = 0;
    virtual IEntity3D* CreateEntityFromSWFImpostor(SWFImpostorModel* impostor) = 0;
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

class Scene3D final : public IScene3D, NonCopyable {
public:
    Scene3D() = default;
    ~Scene3D() override = default;

    IEntity3D* CreateEntityFromRenderImage(IRenderImage* image) override;
    IEntity3D* CreateEntityFromScaledImage(ScaledImage* image) override;
    IEntity3D* CreateEntityFromSWFImpostor(SWFImpostorModel* impostor) override;
    IEntity3D* CreateEntityFromVideoImage(VideoImage* image) override;
    IEntity3D* CreateEntityFromGIFImage(GIFImage* image) override;
    IEntity3D* CreateEntityFromDataImage(DataImage* image) override;
    IEntity3D* CreateEntityFromFileImage(FileImage* image) override;
    IEntity3D* CreateEntityFromUIModel(UIModel* model) override;
    IEntity3D* CreateEntityFromShapeModel(ShapeModel* model) override;
    IEntity3D* CreateEntityFromTextModel(TextModel* model) override;
    void RemoveEntity(IEntity3D* entity) override;

    const std::vector<std::unique_ptr<Entity3D>>& GetEntities() const { return entities_; }

private:
    IEntity3D* Add(std::unique_ptr<Entity3D> entity);

    std::vector<std::unique_ptr<Entity3D>> entities_;
};

}  // namespace talvo::render
