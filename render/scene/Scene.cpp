/*
 * Forwards every public scene call to the owned SceneImpl, translating between handles in both
 * directions. Public model handles go in as their impl objects, and the impl entities that come
 * back are returned as their public handles.
 */
#include "render/scene/Scene.h"

#include "render/models/ImageModel.h"
#include "render/models/ModelHandles.h"
#include "render/scene/ImageEntity.h"

namespace talvo::render {

namespace {

// A null model passes through as a null impl, so the entity is still created, with no model.
RenderModelImpl* ImplOf(RenderModel* model) { return model ? model->GetModelImpl() : nullptr; }

}  // namespace

Scene::Scene() : impl_(std::make_unique<SceneImpl>()) {}

Scene::~Scene() = default;

Entity* Scene::CreateEntity(ShapeModel* model) { return impl_->CreateEntity(ImplOf(model))->GetHandle(); }
Entity* Scene::CreateEntity(TextModel* model) { return impl_->CreateEntity(ImplOf(model))->GetHandle(); }
Entity* Scene::CreateEntity(LoadingProxyModel* model) { return impl_->CreateEntity(ImplOf(model))->GetHandle(); }
Entity* Scene::CreateUIEntity(UIModel* model) { return impl_->CreateEntity(ImplOf(model))->GetHandle(); }
ImageEntity* Scene::CreateImageEntity(ImageModel* model) {
    // The impl is cast down to ImageModelImpl to reach the image overload; a null model goes on as
    // null.
    auto* impl = model != nullptr ? static_cast<ImageModelImpl*>(model->GetModelImpl()) : nullptr;
    return impl_->CreateImageEntity(impl)->GetHandle();
}

EntityGroup* Scene::CreateEntityGroup() { return impl_->CreateEntityGroup()->GetHandle(); }

EntityGroup* Scene::CreateEntityTree(const std::vector<EntityTreeRecord>& records, const std::vector<ShapeModel*>& models) {
    std::vector<RenderModelImpl*> impls;
    impls.reserve(models.size());
    // Same order as `models`, so a record's modelIndex picks the same entry in `impls`.
    for (ShapeModel* model : models) impls.push_back(ImplOf(model));
    return impl_->CreateEntityTree(records, impls)->GetHandle();
}

// The root is null after DestroyEntity was given it, so GetHandle is not called then.
EntityGroup* Scene::GetRoot() const { return impl_->GetRoot() ? impl_->GetRoot()->GetHandle() : nullptr; }

void Scene::DestroyEntity(Entity* entity) { impl_->DestroyEntity(entity ? entity->GetImpl() : nullptr); }

// Clear always registers a fresh root, so its result needs no null test.
EntityGroup* Scene::Clear() { return impl_->Clear()->GetHandle(); }

}  // namespace talvo::render
