// The order in which entity views start loading: what the path shows first, first.

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "viewer/camera/CreateCameraTransition.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer {

namespace {

// Samples per flight, both ends included.
constexpr int kFlightSamples = 10;

// Objects in load order, any block of which moves to the front in constant time per object.
class LoadOrder {
public:
    explicit LoadOrder(const std::vector<ZObject*>& objects) {
        for (ZObject* object : objects) positions_[object] = order_.insert(order_.end(), object);
    }

    // The block keeps its own order ahead of everything else.
    void MoveToFront(const std::vector<ZObject*>& block) {
        for (auto it = block.rbegin(); it != block.rend(); ++it) {
            auto found = positions_.find(*it);
            if (found != positions_.end()) order_.splice(order_.begin(), order_, found->second);
        }
    }

    const std::list<ZObject*>& Get() const { return order_; }

private:
    std::list<ZObject*> order_;
    std::unordered_map<ZObject*, std::list<ZObject*>::iterator> positions_;
};

}  // namespace

std::vector<ZObject*> Scene::QueryContainedObjects(const TBounds2D<double>& box) const {
    std::vector<ZObject*> found;
    if (!spatialGrid_) return found;
    spatialGrid_->Query(box, found);
    std::size_t i = 0;
    while (i < found.size()) {
        if (box.Contains(found[i]->GetWorldBounds())) {
            ++i;
        } else {
            found[i] = found.back();
            found.pop_back();
        }
    }
    return found;
}

void Scene::LoadViewsInPathOrder(const std::vector<PathStep>& steps, AssetManager* assets) {
    LoadOrder order(objects_);
    if (HasMultiplePositions(steps)) {
        for (std::size_t i = steps.size() - 1; i-- > 0;) {
            const ZObject* from = steps[i].target;
            const ZObject* to = steps[i + 1].target;
            if (from == nullptr || to == nullptr) continue;
            const std::unique_ptr<CameraTransition> flight = CreateCameraTransition(
                GetFocusCamera(from, 1.0), GetFocusCamera(to, 1.0), /*freeNavigation=*/false, 1.0f);
            const float duration = flight->GetDuration();
            if (!(duration > 0.0f)) continue;
            for (int k = kFlightSamples; k >= 0; --k) {
                const Camera camera = flight->Sample(static_cast<float>(k) * duration / kFlightSamples);
                order.MoveToFront(QueryContainedObjects(camera.GetBounds()));
            }
        }
    }
    for (ZObject* object : order.Get()) {
        if (SceneEntityView* view = object->GetView()) view->Load(assets);
    }
}

}  // namespace talvo::viewer
