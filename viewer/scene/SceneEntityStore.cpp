/*
 * The store keeps ownership apart from the id index. Creating an object always stores it, but
 * Register indexes only a non-empty id that is not yet taken, and warns on a repeat.
 */
#include "viewer/scene/SceneEntityStore.h"

namespace talvo::viewer {

ZObject* SceneEntityStore::Find(const std::string& id) const {
    auto found = byId_.find(id);
    return found != byId_.end() ? found->second : nullptr;
}

std::vector<ZObject*> SceneEntityStore::GetAll() const {
    std::vector<ZObject*> all;
    all.reserve(objects_.size());
    for (const auto& object : objects_) all.push_back(object.get());
    return all;
}

void SceneEntityStore::Clear() {
    byId_.clear();
    for (auto& object : objects_) object.reset();
    objects_.clear();
}

void SceneEntityStore::Register(ZObject* object) {
    const std::string& id = object->GetId();
    // An object with an empty id stays owned and drawn but can never be found by Find.
    if (id.empty()) return;
    if (!byId_.emplace(id, object).second) log::Warn("Duplicate entity id \"%s\" in SceneEntityStore", id);
}

}  // namespace talvo::viewer
