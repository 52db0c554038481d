#pragma once
// The container of the 2D canvas: it makes, registers, owns and destroys every render entity, gives
// each new entity its place below the root group, and keeps a spatial grid of the entities' world
// bounds so the canvas drawing can ask once per frame for what overlaps the view.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/IntrusiveList.h"
#include "foundation/base/NonCopyable.h"
#include "render/scene/EntityGrid.h"
#include "render/scene/EntityGroup.h"

namespace talvo::render {

class ImageEntityImpl;
class ImageModelImpl;
class RenderModelImpl;

// One entity of a tree description: a group when modelIndex is -1, else an entity of that model.
// Indices refer to other records; -1 means none.
struct EntityTreeRecord {
    float alpha = 1.0f;
    Affine2D transform;
    Cxform colorTransform;
    int32_t modelIndex = -1;
    int32_t maskIndex = -1;
    int32_t firstChild = -1;
    int32_t followingSibling = -1;
};

class SceneImpl : NonCopyable {
public:
    SceneImpl();
    ~SceneImpl();

    // Every new entity is registered and becomes the last child of the root.
    EntityImpl* CreateEntity(RenderModelImpl* model);
    EntityGroupImpl* CreateEntityGroup();
    ImageEntityImpl* CreateImageEntity(ImageModelImpl* model);
    // Registers an entity of a kind made outside this module (it must belong to this scene).
    EntityImpl* AddEntity(std::unique_ptr<EntityImpl> entity);
    // A new group below the root holding the described entities; the records' children follow
    // their groups in the reverse order of each chain. Indices out of range and links that would
    // make a group its own ancestor are logged and left out.
    EntityGroupImpl* CreateEntityTree(const std::vector<EntityTreeRecord>& records,
                                      const std::vector<RenderModelImpl*>& models);

    // Null once the root has been destroyed, until Clear makes a new one.
    EntityGroupImpl* GetRoot() const { return root_; }
    // Destroys a group's whole subtree first; null is ignored.
    void DestroyEntity(EntityImpl* entity);
    // Destroys every entity and the grid, and returns the new root.
    EntityGroupImpl* Clear();

    // Re-files the entities whose bounds changed, or rebuilds the grid around the root when one of
    // them left it. Called once per frame before the queries.
    void UpdateGrid();
    // Appends the entities whose world bounds overlap `q` (touching edges do not).
    void QueryGrid(const TBounds2D<double>& q, std::vector<EntityImpl*>& out) const;
    void GetAllEntities(std::vector<EntityImpl*>& out) const;
    const std::vector<std::unique_ptr<EntityImpl>>& GetEntities() const { return entities_; }
    std::size_t GetEntityCount() const { return entities_.size(); }
    TBounds2D<double> GetGridBounds() const { return grid_ ? grid_->GetBounds() : TBounds2D<double>(); }
    const EntityGrid* GetGrid() const { return grid_ ? &*grid_ : nullptr; }

    // The entity's world bounds may have changed.
    void MarkDirty(EntityImpl* entity);

    bool IsPrepared() const { return prepared_; }
    void SetPrepared(bool prepared) { prepared_ = prepared; }
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

private:
    template <class T>
    T* Register(std::unique_ptr<T> entity);
    void RebuildGrid();
    void ClearDirtyList();
    void DeleteAllEntities();

    std::vector<std::unique_ptr<EntityImpl>> entities_;
    IntrusiveListNode dirtyEntities_;
    // Held in place rather than behind a pointer: a query that finds the caches cold reaches the
    // grid's fields without one more miss.
    std::optional<EntityGrid> grid_;
    EntityGroupImpl* root_ = nullptr;
    bool prepared_ = false;
    std::string name_ = "<no name>";
};

}  // namespace talvo::render
