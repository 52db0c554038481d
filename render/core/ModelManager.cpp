/*
 * Keeps each live render model in an intrusive list for the whole-set passes, and in a map from
 * public handle to serial that decides whether a release still names a live model. A handle that
 * is not in the map has serial 0, and Release ignores serial 0.
 */
#include "render/core/ModelManager.h"

namespace talvo::render {

void ModelDeleter::operator()(RenderModel* model) const {
    if (manager != nullptr) {
        manager->Release(model, serial);
    }
}

ModelManager::~ModelManager() {
    // Models left at destruction are unlinked from the list but not deleted.
    while (models_.IsLinked()) {
        models_.next->Unlink();
    }
}

void ModelManager::Link(RenderModelImpl& impl, RenderModel& handle) {
    impl.publicHandle_ = &handle;
    impl.serial_ = nextSerial_++;
    // Linking before the sentinel appends at the end, so the list keeps creation order.
    static_cast<ModelListLink&>(impl).MoveBefore(&models_);
    live_[&handle] = impl.serial_;
}

uint32_t ModelManager::GetSerial(const RenderModel* handle) const {
    auto it = live_.find(handle);
    return it == live_.end() ? 0 : it->second;
}

RenderModelImpl* ModelManager::ModelOf(IntrusiveListNode* node) {
    return static_cast<RenderModelImpl*>(static_cast<ModelListLink*>(node));
}

void ModelManager::DestroyAll() {
    while (models_.IsLinked()) {
        Destroy(ModelOf(models_.next));
    }
}

void ModelManager::ReleaseModel(RenderModel* model) { Release(model, GetSerial(model)); }

void ModelManager::Release(RenderModel* model, uint32_t serial) {
    // Only the map is consulted: a stale handle points into freed memory.
    auto it = live_.find(model);
    // A serial that differs from the map's means that address now belongs to a newer model, which
    // must not be destroyed.
    if (serial == 0 || it == live_.end() || it->second != serial) {
        return;
    }
    Destroy(model->GetModelImpl());
}

void ModelManager::Destroy(RenderModelImpl* impl) {
    // The map entry goes first because the delete may release further models, and those releases
    // consult the map.
    live_.erase(impl->publicHandle_);
    delete impl;  // unlinks itself; may release further models
}

void ModelManager::ReleaseAllGPUResources() {
    ForEachModel([](RenderModelImpl& model) { model.ReleaseGPUResources(); });
}

void ModelManager::RebuildAll() {
    ForEachModel([](RenderModelImpl& model) { model.Rebuild(); });
}

void ModelManager::ForEachModel(const std::function<void(RenderModelImpl&)>& visit) {
    // The next node is taken before the visit, so the walk goes on if the visited model unlinks
    // itself.
    for (IntrusiveListNode* node = models_.next; node != &models_;) {
        IntrusiveListNode* next = node->next;
        visit(*ModelOf(node));
        node = next;
    }
}

}  // namespace talvo::render
