/*
 * Load clears the previous scene and builds the new one; after that, Update runs each frame.
 * Update takes every object flagged as changed from the store, moves it in the spatial grid, drops
 * the cached bounds and tells the bounds listeners. Point and box queries go through the grid, and
 * the two bounds caches are recomputed lazily on the next read. The renderer pairs HasChanged with
 * ClearChanged, which also records the camera for the next comparison.
 */
#include "viewer/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/log/Log.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer {

Scene::Scene() = default;
Scene::~Scene() = default;

// The document and options are assigned before CreateViewModel, so during it GetBuildOptions and
// IsOnCanvasVideoPlaybackEnabled already answer for the new document.
void Scene::Load(const Document* document, const SceneOptions& options) {
    Reset();
    options_ = options;
    document_ = document;
    CreateViewModel();
}

// Options, bounds listeners, content opacity and the changed flag are left as they are, so
// listeners survive a reload.
void Scene::Reset() {
    document_ = nullptr;
    store_.Clear();
    objects_.clear();
    contentGroups_.clear();
    cameraController_ = CameraController();
    background_.reset();
    spatialGrid_.reset();
    InvalidateBoundsCaches();
}

SceneBuildOptions Scene::GetBuildOptions() const {
    const bool moren = document_ != nullptr &&
                       document_->GetRoot().GetTalvoType().GetValue() == tinyzdom2::TalvoType::kConvertedFromMoren;
    return {.useDeprecatedTextPaddings = moren, .textOriginNudge = moren, .snapToTwips = moren, .swfCompatibility = moren};
}

ZObject* Scene::FindObject(const std::string& id) const {
    ZObject* object = store_.Find(id);
    if (object == nullptr) {
        // Ids also come from saved states on disk: the log shows a bounded start of one.
        constexpr size_t kShown = 200;
        size_t cut = std::min(id.size(), kShown);
        while (cut > 0 && cut < id.size() && (static_cast<unsigned char>(id[cut]) & 0xC0u) == 0x80u) --cut;
        log::Warn("Couldn't find object for id: '%s'%s", id.substr(0, cut), cut < id.size() ? "..." : "");
    }
    return object;
}

// Unresolved ids are dropped, so the result can be shorter than the input and positions don't line
// up; each miss is logged twice, once here and once in FindObject.
std::vector<ZObject*> Scene::ResolveIds(const std::vector<std::string>& ids) const {
    std::vector<ZObject*> resolved;
    resolved.reserve(ids.size());
    for (const std::string& id : ids) {
        if (ZObject* object = FindObject(id)) {
            resolved.push_back(object);
        } else {
            log::Warn("Missing entity \"%s\" from scene", id);
        }
    }
    return resolved;
}

std::vector<ZObject*> Scene::GetObjectsAt(glm::dvec2 point) const {
    // The grid is asked about a 1 x 1 box centred on the point.
    return QueryObjects(TBounds2D<double>(point - glm::dvec2(0.5), point + glm::dvec2(0.5)));
}

std::vector<ZObject*> Scene::GetPickableObjectsAt(glm::dvec2 point) const {
    std::vector<ZObject*> objects = GetObjectsAt(point);
    std::erase_if(objects, [](const ZObject* o) { return o->GetOwner() != nullptr; });
    return objects;
}

std::vector<ZObject*> Scene::QueryObjects(const TBounds2D<double>& box) const {
    std::vector<ZObject*> found;
    // Before the grid is built, and after Reset, every query returns nothing.
    if (!spatialGrid_) return found;
    spatialGrid_->Query(box, found);
    // Objects come out lowest draw order first, and the stable sort keeps the grid's order among
    // equal draw orders.
    std::stable_sort(found.begin(), found.end(),
                     [](const ZObject* a, const ZObject* b) { return a->GetDrawOrder() < b->GetDrawOrder(); });
    return found;
}

std::vector<ZObject*> Scene::GetGroupObjects(const std::string& groupId) const {
    auto found = contentGroups_.find(groupId);
    if (found == contentGroups_.end()) {
        log::Warn("Group with id \"%s\" not found", groupId);
        return {};
    }
    return found->second;
}

TBounds2D<double> Scene::GetContentBounds() const {
    // Topic containers are left out of this box, though the padded bounds below include them.
    if (!contentBounds_.valid) {
        TBounds2D<double> bounds;
        for (const ZObject* object : objects_) {
            if (!IsTopicContainer(object)) bounds.Extend(object->GetWorldBounds());
        }
        contentBounds_ = {bounds, true};
    }
    return contentBounds_.bounds;
}

TBounds2D<double> Scene::GetPaddedContentBounds() const {
    if (!paddedBounds_.valid) {
        TBounds2D<double> bounds;
        for (const ZObject* object : objects_) {
            TBounds2D<double> world = object->GetWorldBounds();
            ScaleByPadding(world, object->padding);
            bounds.Extend(world);
        }
        paddedBounds_ = {bounds, true};
    }
    return paddedBounds_.bounds;
}

void Scene::InvalidateBoundsCaches() {
    contentBounds_.valid = false;
    paddedBounds_.valid = false;
}

void Scene::InvalidateBounds() {
    // The caches must be dropped first, because the rebuild sizes the grid from GetContentBounds;
    // otherwise the grid would use stale bounds.
    InvalidateBoundsCaches();
    RebuildSpatialGrid();
}

// Empty or non-finite content gives a unit box at the origin, and any axis narrower than 1 is
// widened to 1 about its centre: content from x 3 to 3.2 gets x 2.6 to 3.6.
TBounds2D<double> GridBoundsFor(const TBounds2D<double>& content) {
    if (content.IsEmpty() || !std::isfinite(content.GetWidth()) || !std::isfinite(content.GetHeight())) {
        return TBounds2D<double>(glm::dvec2(-0.5), glm::dvec2(0.5));
    }
    TBounds2D<double> bounds = content;
    const glm::dvec2 center = bounds.GetCenter();
    if (bounds.GetWidth() < 1.0) {
        bounds.min.x = center.x - 0.5;
        bounds.max.x = center.x + 0.5;
    }
    if (bounds.GetHeight() < 1.0) {
        bounds.min.y = center.y - 0.5;
        bounds.max.y = center.y + 0.5;
    }
    return bounds;
}

void Scene::RebuildSpatialGrid() {
    spatialGrid_ = std::make_unique<render::SpatialGrid<ZObject*>>(
        GridBoundsFor(GetContentBounds()), kGridLevels, [](ZObject* o) { return o->GetWorldBounds(); });
    spatialGrid_->Build(objects_);
}

void Scene::UpdateSpatialEntry(ZObject* object) {
    // A top-level topic container is first re-placed from its focus box so the grid sees its new
    // bounds. An object that still fits the grid is inserted; one that does not forces a full
    // rebuild sized to fresh content bounds.
    if (object->GetOwner() == nullptr && IsTopicContainer(object)) {
        PlaceTopicContainer(static_cast<ZTopicContainer&>(*object));
    }
    InvalidateBoundsCaches();
    if (spatialGrid_) {
        if (spatialGrid_->GetBounds().Contains(object->GetWorldBounds())) {
            spatialGrid_->Insert(object);
        } else {
            RebuildSpatialGrid();
        }
    }
    // A group's bounds are its children's: the parent moves with them.
    if (object->GetOwner() == nullptr && object->GetParent() != nullptr) UpdateSpatialEntry(object->GetParent());
}

void Scene::Update(double time) {
    cameraController_.Update(time);
    std::vector<ZObject*> changed;
    // Each flag is cleared as soon as its object is processed, so the next Update sees only later
    // changes. Listeners get the whole batch once, and only when it is non-empty.
    for (ZObject* object : store_.GetAll()) {
        if (!object->IsContentChanged()) continue;
        UpdateSpatialEntry(object);
        changed.push_back(object);
        object->SetContentChanged(false);
    }
    if (changed.empty()) return;
    for (auto& [id, listener] : boundsListeners_) listener(changed);
    changed_ = true;
}

int32_t Scene::AddBoundsListener(BoundsListener listener) {
    // Ids start at 1 and are never reused; removing an unknown id does nothing.
    const int32_t id = ++lastListenerId_;
    boundsListeners_.emplace(id, std::move(listener));
    return id;
}

void Scene::RemoveBoundsListener(int32_t id) { boundsListeners_.erase(id); }

bool Scene::HasChanged() {
    // A camera move since the last ClearChanged latches the flag as well, so it stays true until
    // ClearChanged.
    if (!changed_) changed_ = cameraController_.GetCamera() != lastCamera_;
    return changed_;
}

void Scene::ClearChanged() {
    lastCamera_ = cameraController_.GetCamera();
    changed_ = false;
}

void Scene::SetContentOpacity(float opacity) {
    // Setting the same value leaves the flag alone, so it triggers no redraw.
    if (opacity == contentOpacity_) return;
    contentOpacity_ = opacity;
    changed_ = true;
}

void Scene::SetBackgroundOpacity(float opacity) {
    // The background must exist, and Reset empties it, so this is only for a loaded scene.
    if (opacity == background_->GetOpacity()) return;
    background_->SetOpacity(opacity);
    changed_ = true;
}

float Scene::GetBackgroundOpacity() const { return background_->GetOpacity(); }

bool Scene::IsOnCanvasVideoPlaybackEnabled() const {
    return document_ != nullptr && document_->GetRoot().GetTalvoType().GetValue() == tinyzdom2::TalvoType::kKesto &&
           options_.onCanvasVideoPlayback;
}

void Scene::OrderSubtopicsByPath(const std::vector<PathStep>& steps) {
    // A topic targeted by several steps keys on its last one, and topics with no step sort after
    // all others in their original order: for steps A, B, A, B comes before A.
    std::map<const TopicInfo*, size_t> stepOf;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (IsTopicContainer(steps[i].target)) {
            stepOf[&static_cast<ZTopicContainer*>(steps[i].target)->GetTopicInfo()] = i;
        }
    }
    auto key = [&](const TopicInfo* topic) {
        auto found = stepOf.find(topic);
        return found != stepOf.end() ? found->second : steps.size();
    };
    for (ZObject* object : objects_) {
        if (!IsTopicContainer(object)) continue;
        std::vector<TopicInfo*>& subtopics = static_cast<ZTopicContainer*>(object)->GetTopicInfo().GetSubtopics();
        std::stable_sort(subtopics.begin(), subtopics.end(),
                         [&](const TopicInfo* a, const TopicInfo* b) { return key(a) < key(b); });
    }
}

void Scene::PlaceTopicContainers() {
    for (ZObject* object : objects_) {
        if (IsTopicContainer(object)) PlaceTopicContainer(static_cast<ZTopicContainer&>(*object));
    }
}

void Scene::PlaceTopicContainer(ZTopicContainer& container) {
    // The transform and the bounds both come from the focus box; the bounds are narrowed to float.
    const OrientedBox box = container.GetTopicInfo().GetFocusBox();
    container.SetTransform(box.GetTransform());
    container.SetBounds(ToFloatBounds(box.GetRect()));
}

}  // namespace talvo::viewer
