#pragma once
// The public handle of a render scene: entity views and the vector-graphics code make and destroy
// entities through it. It owns its SceneImpl.

#include <memory>
#include <string>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/scene/SceneImpl.h"

namespace talvo::render {

class ImageEntity;
class ImageModel;
class LoadingProxyModel;
class ShapeModel;
class TextModel;
class UIModel;

class Scene : NonCopyable {
public:
    Scene();
    ~Scene();

    SceneImpl* GetImpl() const { return impl_.get(); }

    Entity* CreateEntity(ShapeModel* model);
    Entity* CreateEntity(TextModel* model);
    Entity* CreateEntity(LoadingProxyModel* model);
    Entity* CreateUIEntity(UIModel* model);
    ImageEntity* CreateImageEntity(ImageModel* model);
    EntityGroup* CreateEntityGroup();
    // Record i with modelIndex m draws shape model `models[m]`.
    EntityGroup* CreateEntityTree(const std::vector<EntityTreeRecord>& records, const std::vector<ShapeModel*>& models);
    // Null once the root has been destroyed, until Clear.
    EntityGroup* GetRoot() const;
    void DestroyEntity(Entity* entity);
    EntityGroup* Clear();
    void SetName(const std::string& name) { impl_->SetName(name); }

private:
    std::unique_ptr<SceneImpl> impl_;
};

}  // namespace talvo::render
