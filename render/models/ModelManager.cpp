/*
 * Forwards the manager's operations to its object tracker and casts each tracked object back to a
 * render model for the device-reset passes.
 */
#include "render/models/ModelManager.h"

namespace talvo::render {

ModelManager::~ModelManager() = default;

void ModelManager::DestroyAll() { models_.DestroyAll(); }

// Looks up the model's current serial so that the release matches what the tracker now holds for
// it.
void ModelManager::ReleaseModel(RenderModel* model) { models_.Release(model, models_.GetSerial(model)); }

void ModelManager::ReleaseAllGPUResources() {
    ForEachModel([](RenderModelImpl& model) { model.ReleaseGPUResources(); });
}

void ModelManager::RebuildAll() {
    ForEachModel([](RenderModelImpl& model) { model.Rebuild(); });
}

void ModelManager::ForEachModel(const std::function<void(RenderModelImpl&)>& visit) {
    models_.ForEach([&](TrackedObject& object) { visit(static_cast<RenderModelImpl&>(object)); });
}

}  // namespace talvo::render
