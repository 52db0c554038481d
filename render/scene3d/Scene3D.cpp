/*
 * Turns image and model handles into entities of a 3D scene. Each CreateEntityFrom call returns
 * null for a null handle and adds nothing. Otherwise it wraps the handle's implementation object
 * in a new Entity3D and passes it to Add, which keeps ownership in entities_ and hands back a
 * non-owning pointer. RemoveEntity destroys an entity given that pointer.
 */
#include "render/scene3d/Scene3D.h"

#include "render/core/animated/GIFImage.h"
#include "render/models/FileImage.h"
#include "render/models/ModelHandles.h"
#include "render/models/ScaledImage.h"
#include "render/models/ShapeModel.h"
#include "render/models/UIModel.h"
#include "render/models/VideoImage.h"
#include "render/text/TextModel.h"
#include "render/vector/SWFImpostor.h"

namespace talvo::render {

// The returned pointer stays valid across later Adds, because vector growth moves only the
// unique_ptrs and not the entities. It dangles once RemoveEntity is given it or the scene is
// destroyed.
IEntity3D* Scene3D::Add(std::unique_ptr<Entity3D> entity) {
    entities_.push_back(std::move(entity));
    return entities_.back().get();
}

IEntity3D* Scene3D::CreateEntityFromRenderImage(IRenderImage* image) {
    if (image == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(image));
}

IEntity3D* Scene3D::CreateEntityFromScaledImage(ScaledImage* image) {
    if (image == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(image->GetImpl()));
}

IEntity3D* Scene3D::CreateEntityFromSWFImpostor(SwfImpostorModel* impostor) {
    if (impostor == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(SWFImpostorImpl::FromHandle(impostor)));
}

IEntity3D* Scene3D::CreateEntityFromVideoImage(VideoImage* image) {
    if (image == nullptr) return nullptr;
    // Only the video path passes true as the second constructor argument; the GIF, data and file
    // paths pass false.
    return Add(std::make_unique<Entity3D>(image->ImageResource::GetImpl(), true));
}

IEntity3D* Scene3D::CreateEntityFromGIFImage(GIFImage* image) {
    if (image == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(image->ImageResource::GetImpl(), false));
}

IEntity3D* Scene3D::CreateEntityFromDataImage(DataImage* image) {
    if (image == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(image->GetImpl(), false));
}

IEntity3D* Scene3D::CreateEntityFromFileImage(FileImage* image) {
    if (image == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(image->ImageResource::GetImpl(), false));
}

IEntity3D* Scene3D::CreateEntityFromUIModel(UIModel* model) {
    if (model == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(model->GetModelImpl()));
}

IEntity3D* Scene3D::CreateEntityFromShapeModel(ShapeModel* model) {
    if (model == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(model->GetModelImpl()));
}

IEntity3D* Scene3D::CreateEntityFromTextModel(TextModel* model) {
    if (model == nullptr) return nullptr;
    return Add(std::make_unique<Entity3D>(model->GetModelImpl()));
}

void Scene3D::RemoveEntity(IEntity3D* entity) {
    for (auto& held : entities_) {
        if (held.get() == entity) {
            // The last entity takes the removed one's slot, and the overwrite destroys the removed
            // entity, so removing A from [A, B, C] leaves [C, B]. A pointer this scene does not
            // hold changes nothing.
            held = std::move(entities_.back());
            entities_.pop_back();
            return;
        }
    }
}

}  // namespace talvo::render
