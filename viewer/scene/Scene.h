#pragma once
// The viewer's model of one opened document: every canvas object as a scene object with its tree
// links, topic role and draw order, the topics, the content groups, the overview and background
// records, two scene layers, cached content bounds and a multi-level spatial grid for region
// queries. The scene reads the document through a pointer and never changes it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/open/Document.h"
#include "render/scene/SpatialGrid.h"
#include "viewer/camera/CameraController.h"
#include "viewer/scene/SceneBackground.h"
#include "viewer/scene/SceneEntityStore.h"
#include "viewer/scene/SceneLayer.h"
#include "viewer/scene/ZObject.h"

namespace talvo::viewer {

struct PathStep;
class ZTopicContainer;
class AssetManager;

// The viewer settings a load hands the scene.
struct SceneOptions {
    bool disableVideoDownload = false;
    bool showExternalVideoPlayButton = true;
    bool showEmbeddedVideoPlayButton = true;
    bool onCanvasVideoPlayback = false;
};

class Scene {
public:
    using BoundsListener = std::function<void(const std::vector<ZObject*>& changed)>;
    // The scene's grid always has five levels (341 cells, 16 x 16 at the finest).
    static constexpr int32_t kGridLevels = 5;

    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    virtual ~Scene();

    void Load(const Document* document, const SceneOptions& options);
    void Reset();
    // Sorts every topic's subtopics by the last path step that targets them; topics off the path
    // go last.
    void OrderSubtopicsByPath(const std::vector<PathStep>& steps);
    // Starts every entity view loading, in the order the path reveals the objects: the flights
    // between consecutive steps are sampled from the last to the first, each sample moving the
    // objects it shows whole to the front, so what the path's start shows loads first. Objects no
    // flight shows keep their load order at the end. Needs the grid (InvalidateBounds).
    void LoadViewsInPathOrder(const std::vector<PathStep>& steps, AssetManager* assets);

    // Logs a warning when the id is unknown.
    virtual ZObject* FindObject(const std::string& id) const;
    virtual std::vector<ZObject*> GetObjectsAt(glm::dvec2 point) const;
    // GetObjectsAt without entities that belong to another entity.
    virtual std::vector<ZObject*> GetPickableObjectsAt(glm::dvec2 point) const;
    // The objects whose world bounds overlap the box, by draw order; nothing before the grid exists.
    virtual std::vector<ZObject*> QueryObjects(const TBounds2D<double>& box) const;
    std::vector<ZObject*> GetGroupObjects(const std::string& groupId) const;

    const Document* GetDocument() const { return document_; }
    const SceneOptions& GetOptions() const { return options_; }
    SceneBuildOptions GetBuildOptions() const;
    const SceneOverview* GetOverview() const { return overview_.get(); }
    void SetOverview(std::unique_ptr<SceneOverview> overview) { overview_ = std::move(overview); }
    const SceneBackground* GetBackground() const { return background_.get(); }
    SceneLayer* GetFirstLayer() const { return layers_[0].get(); }
    SceneLayer* GetSecondLayer() const { return layers_[1].get(); }
    const std::vector<ZObject*>& GetObjects() const { return objects_; }
    const SceneEntityStore& GetStore() const { return store_; }
    // The single writer of the current camera.
    CameraController& GetCameraController() { return cameraController_; }
    const CameraController& GetCameraController() const { return cameraController_; }

    // Union of the world bounds of every object but topic containers.
    TBounds2D<double> GetContentBounds() const;
    // Union of every object's world bounds scaled by its padding.
    TBounds2D<double> GetPaddedContentBounds() const;
    // Called once the entity views are attached: their bounds are only known then.
    void InvalidateBounds();
    void RebuildSpatialGrid();
    void UpdateSpatialEntry(ZObject* object);

    // Moves the camera, then re-files every object whose view changed its bounds and tells the
    // bounds listeners.
    void Update(double time);
    int32_t AddBoundsListener(BoundsListener listener);
    void RemoveBoundsListener(int32_t id);

    void SetContentOpacity(float opacity);
    float GetContentOpacity() const { return contentOpacity_; }
    // Both require a loaded scene.
    void SetBackgroundOpacity(float opacity);
    float GetBackgroundOpacity() const;
    bool IsOnCanvasVideoPlaybackEnabled() const;

    // Also true when the camera moved since the last ClearChanged; a moved camera sets the flag.
    bool HasChanged();
    void SetChanged() { changed_ = true; }
    void ClearChanged();

    // Sets each topic container's placement and bounds from its topic's focus box.
    void PlaceTopicContainers();
    void PlaceTopicContainer(ZTopicContainer& container);

private:
    struct CachedBounds {
        TBounds2D<double> bounds;
        bool valid = false;
    };

    void CreateViewModel();
    void LoadObjects();
    void LinkChildren();
    void BuildContentGroups();
    void BuildTopics();
    void InvalidateBoundsCaches();
    // The grid query's objects whose world bounds lie wholly inside the box, in grid order but
    // where a removal pulled a later entry forward.
    std::vector<ZObject*> QueryContainedObjects(const TBounds2D<double>& box) const;
    // Resolves ids in order; a missing one is logged and skipped.
    std::vector<ZObject*> ResolveIds(const std::vector<std::string>& ids) const;

    SceneOptions options_;
    const Document* document_ = nullptr;
    std::unique_ptr<SceneOverview> overview_;
    SceneEntityStore store_;
    std::vector<ZObject*> objects_;
    std::unordered_map<std::string, std::vector<ZObject*>> contentGroups_;
    CameraController cameraController_;
    mutable CachedBounds paddedBounds_;
    mutable CachedBounds contentBounds_;
    std::unique_ptr<SceneBackground> background_;
    std::unique_ptr<SceneLayer> layers_[2];
    std::unique_ptr<render::SpatialGrid<ZObject*>> spatialGrid_;
    std::unordered_map<int32_t, BoundsListener> boundsListeners_;
    int32_t lastListenerId_ = 0;
    float contentOpacity_ = 1.0f;
    Camera lastCamera_;  // the camera at the last ClearChanged
    bool changed_ = true;
};

// The bounds the grid is built over: the content bounds, at least one unit on each axis (the grid
// divides by the truncated size), and a unit box at the origin when there is no content.
TBounds2D<double> GridBoundsFor(const TBounds2D<double>& content);

}  // namespace talvo::viewer
