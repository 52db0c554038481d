#pragma once
// A turning "busy" image shown beside content that is still loading. The image, the resource
// folder's "images/loading.png", is shared through the model maps under "__loading"; the spinner
// stays invisible until that image has loaded (for ever when it fails). Every live spinner is in
// one process-wide list, so the scene view turns them all once per frame with AnimateAll.
//
// The spinner is drawn as a size x size square centred on its position in its parent's units.
// Main thread only.

#include <cstdint>

#include "foundation/base/IntrusiveList.h"
#include "foundation/base/NonCopyable.h"
#include "foundation/path/Path.h"
#include "render/models/ModelManager.h"
#include "render/scene/Entity.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/Scene.h"
#include "viewer/views/ModelMaps.h"

namespace talvo::common {

class LoadingSpinner : NonCopyable {
public:
    // `resourceFolder` holds images/loading.png; models come from `models`.
    LoadingSpinner(render::Scene& scene, ModelMaps& maps, const Path& resourceFolder, render::ModelManager& models);
    // The same with the renderer's model manager.
    LoadingSpinner(render::Scene& scene, ModelMaps& maps, const Path& resourceFolder);
    ~LoadingSpinner();

    void SetSize(double size);
    void SetPosition(double x, double y);
    void SetRotation(float radians);
    // The turn of one second of animation at time `phase` (seconds): the whole turn per second.
    void SetPhase(double phase);

    // Into the parent group of `entity`, right after it: drawn just above it, in its coordinates.
    void AttachNextTo(render::Entity* entity);
    // As the last child of `group`.
    void AttachTo(render::EntityGroup* group);

    // Turns every live spinner to the phase `time`; whether any spinner lives (a redraw is due).
    static bool AnimateAll(double time);

    render::ImageEntity* GetEntity() const { return entity_; }
    render::TiledImage* GetImage() const { return image_; }
    float GetRotation() const { return rotation_; }

private:
    void UpdateTransform();
    static IntrusiveListNode& LiveSpinners();

    struct Hook : IntrusiveListNode {
        LoadingSpinner* spinner = nullptr;
    };

    Hook hook_;
    render::Scene& scene_;
    double x_ = 0.0;
    double y_ = 0.0;
    float rotation_ = 0.0f;
    double size_ = 100.0;
    render::TiledImage* image_ = nullptr;
    render::ModelPtr<render::ImageModel> model_;
    render::ImageEntity* entity_ = nullptr;
    int32_t callbackId_ = 0;
};

}  // namespace talvo::common
