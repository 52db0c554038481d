/*
 * Creates, looks up and destroys dashed-line materials in a map keyed by the id each one was
 * given.
 */
#include "render/gpu/MaterialManager.h"

namespace talvo::render {

int32_t MaterialManager::CreateDashedLineMaterial(const std::vector<float>& pattern, bool textureWanted) {
    // Taken before construction, so the material receives its own id; the counter only grows.
    const int32_t id = nextId_++;
    auto material = std::make_unique<DashedLineMaterial>(id, pattern, textureWanted, images_, uploads_);
    material->CreateImage();
    materials_.emplace(id, std::move(material));
    return id;
}

// Erasing destroys the material; an unknown id erases nothing.
void MaterialManager::ReleaseMaterial(int32_t id) { materials_.erase(id); }

DashedLineMaterial* MaterialManager::GetMaterial(int32_t id) const {
    auto it = materials_.find(id);
    return it == materials_.end() ? nullptr : it->second.get();
}

void MaterialManager::RestoreAll() {
    for (auto& [id, material] : materials_) material->UploadPattern();
}

}  // namespace talvo::render
