#pragma once
// The base of every view of a scene object. A view turns its object into a render entity, keeps the
// entity in step with the object's placement, opacity, colour filter and visibility every frame,
// tells its observer (the scene view) when its content starts and finishes loading, and answers
// bounds and hit tests in the object's own coordinates.
//
// Views draw in the object's local frame, centred on its origin, y growing downwards. The base never
// creates or destroys the render entity: a subclass makes it and hands it over with SyncRenderEntity.

#include <glm/vec2.hpp>

#include <string>

#include "foundation/base/IntrusiveList.h"
#include "foundation/types/Affine2D.h"
#include "foundation/types/Bounds2D.h"
#include "render/scene/Entity.h"
#include "viewer/scene/SceneEntity.h"
#include "viewer/scene/ZObject.h"

namespace talvo::viewer {

// The viewer's asset manager; views with downloadable content take their assets from it.
class AssetManager;
class EntityView;

class IEntityViewObserver {
public:
    virtual ~IEntityViewObserver() = default;
    virtual void OnViewLoading(EntityView*) {}
    virtual void OnViewLoaded(EntityView*) {}
};

// The link of the observer's list of views still loading.
struct LoadingListNode : IntrusiveListNode {};

class EntityView : public LoadingListNode, public SceneEntityView {
public:
    // Attaches the view to the object, which from then on takes its bounds from the view.
    EntityView(ZObject* object, IEntityViewObserver* observer);
    // Leaves the loading list; the object's view pointer is left as it is.
    ~EntityView() override;
    EntityView(const EntityView&) = delete;
    EntityView& operator=(const EntityView&) = delete;

    static EntityView* FromLoadingNode(IntrusiveListNode* node) {
        return static_cast<EntityView*>(static_cast<LoadingListNode*>(node));
    }

    // Per-frame update from the object's change flags.
    virtual void SyncWithEntity();
    // The render entity's bounds, or the object's own local bounds before there is an entity.
    TBounds2D<float> GetBounds() const override;
    render::Entity* GetRenderEntity() const { return entity_; }
    virtual bool IsAsyncLoaded() const { return false; }
    bool IsLoaded() const { return loaded_; }
    virtual bool IsReadyToRender() const { return loaded_; }
    // Loaded, yet what the view is to show is still to come and nothing of it is drawn yet (a video
    // asked to play whose first frame has not arrived): a complete picture waits for it as well.
    virtual bool IsAwaitingContent() const { return false; }
    // Words that tell a user which content the view shows (a video's file name), for messages;
    // empty when the object's kind and id say enough.
    virtual std::string DescribeContent() const { return {}; }
    // Content that is there at once: loading and loaded within the call.
    // (The asset manager may be null where no view needs one.)
    void Load(AssetManager* assets) override;
    // `point` in the object's local coordinates; the bounds test, edges included.
    virtual bool HitTest(glm::vec2 point) const;
    // Views holding downloadable assets mark them used in the asset manager's frame `frame`.
    virtual void SetResourceMode(int frame) { (void)frame; }

    ZObject* GetObject() const { return object_; }
    IEntityViewObserver* GetObserver() const { return observer_; }

protected:
    virtual void UpdateTransform();
    virtual void UpdateOpacity();
    virtual void UpdateColorTransform();
    virtual void UpdateVisibility();

    void NotifyLoading();
    void FinishLoading();
    // Stores the entity and applies the object's current transform, opacity, colour and visibility.
    void SyncRenderEntity(render::Entity* entity);

private:
    render::Entity* entity_ = nullptr;
    ZObject* object_;
    IEntityViewObserver* observer_;
    bool loaded_ = false;
};

// The object's placement as a matrix, mirrored about the object's own vertical axis first when
// `mirrored` (the translation unchanged).
Affine2D PlacementMatrix(const SimilarityTransform& placement, bool mirrored);

}  // namespace talvo::viewer
