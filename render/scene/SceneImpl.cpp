/*
 * Owns all entities in a flat registry in which each entity stores its own index, so one can be
 * removed in constant time. Register is the single way in: it records the index, files the entity
 * in the grid when there is one, and hangs it under the root. MarkDirty links entities whose
 * bounds changed into an intrusive list. UpdateGrid, run before queries, re-files those entities
 * or rebuilds the whole grid, and empties the list either way. Clear and the destructor drop the
 * grid and the dirty list before any entity is freed.
 */
#include "render/scene/SceneImpl.h"

#include <utility>

#include "foundation/log/Log.h"
#include "render/scene/ImageEntity.h"

namespace talvo::render {

namespace {

// Refreshes the world transform before reading bounds, so the grid files current bounds; this is
// the grid's bounds function.
TBounds2D<double> EntityWorldBounds(EntityImpl* entity) {
    entity->UpdateWorldTransform();
    return entity->GetWorldBounds();
}

// The grid is built a little larger than the content so small moves stay inside it.
constexpr float kGridMargin = 1.2f;

}  // namespace

SceneImpl::SceneImpl() {
    // root_ is still null here, so Register does not add the root to itself.
    root_ = Register(std::make_unique<EntityGroupImpl>(this));
}

SceneImpl::~SceneImpl() {
    // The grid and the dirty list are emptied while the entities they point into are still alive.
    name_.clear();
    grid_.reset();
    ClearDirtyList();
    DeleteAllEntities();
}

template <class T>
T* SceneImpl::Register(std::unique_ptr<T> entity) {
    T* e = entity.get();
    // The index is the slot push_back is about to fill.
    e->SetRegistryIndex(static_cast<int32_t>(entities_.size()));
    entities_.push_back(std::move(entity));
    if (grid_) grid_->Insert(e);
    if (root_) root_->AddChild(e);
    return e;
}

EntityImpl* SceneImpl::CreateEntity(RenderModelImpl* model) {
    return Register(std::make_unique<EntityImpl>(this, model));
}

ImageEntityImpl* SceneImpl::CreateImageEntity(ImageModelImpl* model) {
    return Register(std::make_unique<ImageEntityImpl>(this, model));
}

EntityImpl* SceneImpl::AddEntity(std::unique_ptr<EntityImpl> entity) {
    // A rejected entity is freed with the parameter when the function returns.
    if (entity == nullptr || entity->GetScene() != this) return nullptr;
    return Register(std::move(entity));
}

EntityGroupImpl* SceneImpl::CreateEntityGroup() {
    return Register(std::make_unique<EntityGroupImpl>(this));
}

EntityGroupImpl* SceneImpl::CreateEntityTree(const std::vector<EntityTreeRecord>& records,
                                             const std::vector<RenderModelImpl*>& models) {
    // The tree group and each entity made below pass through Register, so each is first put under
    // the root and then given to `tree`.
    EntityGroupImpl* tree = CreateEntityGroup();
    const int32_t count = static_cast<int32_t>(records.size());
    auto inRange = [count](int32_t index) { return index >= 0 && index < count; };

    std::vector<EntityImpl*> made;
    made.reserve(records.size());
    for (int32_t i = 0; i < count; ++i) {
        const EntityTreeRecord& record = records[i];
        EntityImpl* e = nullptr;
        if (record.modelIndex == -1) {
            e = CreateEntityGroup();
        } else if (record.modelIndex >= 0 && record.modelIndex < static_cast<int32_t>(models.size())) {
            e = CreateEntity(models[record.modelIndex]);
        } else {
            log::Error("Scene::CreateEntityTree: record %s names model %s of %s", i, record.modelIndex, models.size());
            e = CreateEntity(nullptr);
        }
        tree->AddChild(e);
        e->SetAlpha(record.alpha);
        e->SetTransform(record.transform);
        e->SetColorTransform(record.colorTransform);
        made.push_back(e);
    }

    // Links are resolved in a second pass because a record may name records that come after it.
    for (int32_t i = 0; i < count; ++i) {
        const EntityTreeRecord& record = records[i];
        if (record.firstChild != -1) {
            if (!HasChildList(made[i]->GetKind())) {
                log::Error("Scene::CreateEntityTree: record %s has children but is not a group", i);
            } else {
                auto* group = static_cast<EntityGroupImpl*>(made[i]);
                // A chain is never longer than the records; a longer one runs in a circle.
                int32_t steps = 0;
                // Example: count 3, records 1 and 2 naming each other as followingSibling: c runs
                // 1, 2, 1, 2, then steps reaches 4 and the loop ends.
                for (int32_t c = record.firstChild; c != -1 && steps <= count; c = records[c].followingSibling, ++steps) {
                    if (!inRange(c)) {
                        log::Error("Scene::CreateEntityTree: record %s links to record %s of %s", i, c, count);
                        break;
                    }
                    bool ancestor = false;
                    // Walks from the group up through its parents: holding the group itself or any
                    // ancestor would close a loop.
                    for (EntityImpl* a = group; a != nullptr && !ancestor; a = a->GetParent()) ancestor = a == made[c];
                    if (ancestor) {
                        log::Error("Scene::CreateEntityTree: record %s cannot hold its ancestor %s", i, c);
                        continue;
                    }
                    group->PrependChild(made[c]);
                }
            }
        }
        if (record.maskIndex != -1) {
            if (inRange(record.maskIndex)) {
                // Mask indices are resolved through `made`, like child links.
                made[i]->SetMask(made[record.maskIndex]);
            } else {
                log::Error("Scene::CreateEntityTree: record %s names mask %s of %s", i, record.maskIndex, count);
            }
        }
    }
    return tree;
}

void SceneImpl::DestroyEntity(EntityImpl* entity) {
    if (entity == nullptr) return;
    if (HasChildList(entity->GetKind())) {
        auto* group = static_cast<EntityGroupImpl*>(entity);
        while (EntityImpl* child = group->GetFirstChild()) DestroyEntity(child);
    }
    // Leaves the grid first so it keeps no pointer to the freed entity.
    if (grid_) grid_->Remove(entity);
    if (entity == root_) root_ = nullptr;

    const int32_t index = entity->GetRegistryIndex();
    // Example: with five entities, destroying index 1 moves entry 4 into slot 1 and tells it its
    // new index. `doomed` frees the entity only when the function returns, after the registry is
    // repaired.
    std::unique_ptr<EntityImpl> doomed = std::move(entities_[index]);
    if (index + 1 != static_cast<int32_t>(entities_.size())) {
        entities_[index] = std::move(entities_.back());
        entities_[index]->SetRegistryIndex(index);
    }
    entities_.pop_back();
}

EntityGroupImpl* SceneImpl::Clear() {
    grid_.reset();
    ClearDirtyList();
    DeleteAllEntities();
    // Nulled before Register so the new root is not hung under the freed old one.
    root_ = nullptr;
    root_ = Register(std::make_unique<EntityGroupImpl>(this));
    return root_;
}

void SceneImpl::ClearDirtyList() {
    while (dirtyEntities_.IsLinked()) dirtyEntities_.next->Unlink();
}

void SceneImpl::DeleteAllEntities() {
    // No group deletes its children: every entity goes in registry order.
    for (std::unique_ptr<EntityImpl>& entity : entities_) entity.reset();
    entities_.clear();
}

void SceneImpl::MarkDirty(EntityImpl* entity) {
    EntityDirtyNode* node = entity;
    // Moving before the sentinel puts the node at the tail; an entity already last is left alone.
    if (dirtyEntities_.prev != node) node->MoveBefore(&dirtyEntities_);
}

void SceneImpl::UpdateGrid() {
    // Without a grid, it always builds one, even with an empty dirty list.
    if (grid_ && !dirtyEntities_.IsLinked()) return;
    bool rebuild = !grid_;
    if (!rebuild) {
        TBounds2D<double> moved;
        for (IntrusiveListNode* n = dirtyEntities_.next; n != &dirtyEntities_; n = n->next) {
            // `moved` gathers the current bounds of every dirty entity.
            moved.Extend(EntityWorldBounds(EntityImpl::FromDirtyNode(n)));
        }
        // A scene that outgrew its grid's cells gets a finer grid.
        rebuild = !grid_->GetBounds().Contains(moved) ||
                  EntityGridLevelCount(entities_.size()) > grid_->GetLevelCount();
    }
    if (rebuild) {
        RebuildGrid();
    } else {
        // Insert takes an entity out of its old cell first.
        for (IntrusiveListNode* n = dirtyEntities_.next; n != &dirtyEntities_; n = n->next) {
            grid_->Insert(EntityImpl::FromDirtyNode(n));
        }
    }
    // Emptied on both paths, so the next frame sees only new changes.
    ClearDirtyList();
}

void SceneImpl::RebuildGrid() {
    TBounds2D<double> bounds;
    if (root_) {
        root_->UpdateWorldTransform();
        // Example: root bounds 100 wide become a grid 120 wide about the same centre. Without a
        // root, the bounds stay default.
        bounds = root_->GetWorldBounds().ScaledAboutCenter(double(kGridMargin));
    }
    grid_.reset();
    grid_.emplace(bounds, EntityGridLevelCount(entities_.size()), EntityWorldBounds);
    for (const std::unique_ptr<EntityImpl>& entity : entities_) grid_->Insert(entity.get());
    // Compact after all insertions lays the entries out in cell order.
    grid_->Compact();
}

void SceneImpl::QueryGrid(const TBounds2D<double>& q, std::vector<EntityImpl*>& out) const {
    // Without a grid nothing is appended; UpdateGrid builds one.
    if (grid_) grid_->Query(q, out);
}

void SceneImpl::GetAllEntities(std::vector<EntityImpl*>& out) const {
    // Appends without clearing what `out` already holds.
    out.reserve(out.size() + entities_.size());
    for (const std::unique_ptr<EntityImpl>& entity : entities_) out.push_back(entity.get());
}

}  // namespace talvo::render
