#pragma once
// What every drawn thing of the scene has: placement, opacity, visibility and colour filter, with
// the change flags its view polls. Setters change nothing when the value is equal (exactly; a NaN
// opacity always differs) and otherwise raise the owning scene's changed flag.

#include <cstdint>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/SimilarityTransform.h"
#include "viewer/scene/Conversions.h"

namespace talvo::viewer {

class AssetManager;
class Scene;

// What the scene asks of the view attached to an entity.
class SceneEntityView {
public:
    virtual ~SceneEntityView() = default;
    // Starts loading the view's content (the asset manager may be null where no view needs one).
    virtual void Load(AssetManager* assets) = 0;
    // The entity's bounds as drawn, in its own coordinates.
    virtual TBounds2D<float> GetBounds() const = 0;
};

class SceneEntity {
public:
    SceneEntity(Scene* scene, SceneEntity* owner, const SimilarityTransform& transform, const ColorFilter& filter);
    SceneEntity(const SceneEntity&) = delete;
    SceneEntity& operator=(const SceneEntity&) = delete;
    virtual ~SceneEntity() = default;

    virtual TBounds2D<float> GetLocalBounds() const = 0;
    // Whether the content is drawn mirrored.
    virtual bool GetContentFlag() const { return false; }
    virtual SimilarityTransform GetTransform() const { return transform_; }
    // Visible flag set and opacity not 0 (a NaN opacity counts as not 0).
    virtual bool IsVisible() const { return opacity_ != 0.0f && visible_; }

    Scene* GetScene() const { return scene_; }
    SceneEntity* GetOwner() const { return owner_; }

    void SetVisible(bool visible);
    bool GetVisibleFlag() const { return visible_; }
    void SetOpacity(float opacity);
    float GetOpacity() const { return opacity_; }
    void SetDrawOrder(int32_t order);
    int32_t GetDrawOrder() const { return drawOrder_; }

    void SetTransform(const SimilarityTransform& transform);
    bool IsTransformChanged() const { return transformChanged_; }
    void ClearTransformChanged() { transformChanged_ = false; }

    const ColorFilter& GetColorFilter() const { return colorFilter_; }
    void SetColorFilter(const ColorFilter& filter);
    bool IsColorFilterChanged() const { return colorFilterChanged_; }
    void ClearColorFilterChanged() { colorFilterChanged_ = false; }

    // Raised by the view when the drawn content, and so the bounds, changed; the scene's update
    // consumes it.
    void SetContentChanged(bool changed) { contentChanged_ = changed; }
    bool IsContentChanged() const { return contentChanged_; }

    SceneEntityView* GetView() const { return view_; }
    void SetView(SceneEntityView* view) { view_ = view; }

private:
    void MarkSceneChanged();

    SceneEntity* owner_;
    Scene* scene_;
    int32_t drawOrder_ = -1;
    float opacity_ = 1.0f;
    bool visible_ = true;
    SimilarityTransform transform_;
    bool transformChanged_ = true;
    ColorFilter colorFilter_;
    bool colorFilterChanged_ = true;
    bool contentChanged_ = false;
    SceneEntityView* view_ = nullptr;
};

}  // namespace talvo::viewer
