#pragma once
// Owns every scene object of a loaded presentation and finds them by document id. The first object
// created with an id wins every lookup; later objects with that id stay in the scene (drawn,
// indexed, queried) but cannot be found by id.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/log/Log.h"
#include "viewer/scene/ZObject.h"

namespace talvo::viewer {

class SceneEntityStore {
public:
    template <class T, class Doc>
    T* Create(Scene* scene, const Doc& doc, const ElementStyle& style,
              const SceneBuildOptions& options) {
        auto object = std::make_unique<T>(scene, doc, style, options);
        T* created = object.get();
        objects_.push_back(std::move(object));
        Register(created);
        return created;
    }

    // The object registered under the id, or null.
    ZObject* Find(const std::string& id) const;
    // Every object in creation order.
    std::vector<ZObject*> GetAll() const;
    std::size_t GetCount() const { return objects_.size(); }
    void Clear();

private:
    void Register(ZObject* object);

    std::vector<std::unique_ptr<ZObject>> objects_;
    std::unordered_map<std::string, ZObject*> byId_;
};

}  // namespace talvo::viewer
