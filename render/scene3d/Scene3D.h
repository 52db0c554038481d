/*
 * Declares the scene object that the renderer's 3D scene factory hands out. It implements
 * IScene3D's calls for creating and removing entities, and lets the renderer read the entities it
 * owns without changing which ones they are.
 */
#pragma once
// A 3D scene: the cards (Entity3D) it owns, in creation order. The renderer owns the scenes
// (RendererInterface::CreateScene3D); Scene3DRenderer draws one into a render context.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/scene3d/Entity3D.h"

namespace talvo::render {

class Scene3D final : public IScene3D, NonCopyable {
public:
    Scene3D() = default;
    ~Scene3D() override = default;

    IEntity3D* CreateEntityFromRenderImage(IRenderImage* image) override;
    IEntity3D* CreateEntityFromScaledImage(ScaledImage* image) override;
    IEntity3D* CreateEntityFromSWFImpostor(SwfImpostorModel* impostor) override;
    IEntity3D* CreateEntityFromVideoImage(VideoImage* image) override;
    IEntity3D* CreateEntityFromGIFImage(GIFImage* image) override;
    IEntity3D* CreateEntityFromDataImage(DataImage* image) override;
    IEntity3D* CreateEntityFromFileImage(FileImage* image) override;
    IEntity3D* CreateEntityFromUIModel(UIModel* model) override;
    IEntity3D* CreateEntityFromShapeModel(ShapeModel* model) override;
    IEntity3D* CreateEntityFromTextModel(TextModel* model) override;
    void RemoveEntity(IEntity3D* entity) override;

    // Scene3DRenderer walks this list to cull and draw each frame, and to reset the entities'
    // cached pictures when the device is lost or the renderer shuts down.
    const std::vector<std::unique_ptr<Entity3D>>& GetEntities() const { return entities_; }

private:
    IEntity3D* Add(std::unique_ptr<Entity3D> entity);

    std::vector<std::unique_ptr<Entity3D>> entities_;
};

}  // namespace talvo::render
