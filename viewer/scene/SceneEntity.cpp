/*
 * Each setter compares with the stored value first and returns on equality, so repeated writes
 * neither raise flags nor mark the scene. The transform and colour filter setters also raise their
 * own change flag for the view. Every change marks the scene changed, which does nothing for an
 * entity built with a null scene.
 */
#include "viewer/scene/SceneEntity.h"

#include "viewer/scene/Scene.h"

namespace talvo::viewer {

SceneEntity::SceneEntity(Scene* scene, SceneEntity* owner, const SimilarityTransform& transform,
                         const ColorFilter& filter)
    : owner_(owner), scene_(scene), transform_(transform), colorFilter_(filter) {}

void SceneEntity::MarkSceneChanged() {
    if (scene_ != nullptr) scene_->SetChanged();
}

void SceneEntity::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    MarkSceneChanged();
}

void SceneEntity::SetOpacity(float opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    MarkSceneChanged();
}

void SceneEntity::SetDrawOrder(int32_t order) {
    if (order == drawOrder_) return;
    drawOrder_ = order;
    MarkSceneChanged();
}

void SceneEntity::SetTransform(const SimilarityTransform& transform) {
    if (transform == transform_) return;
    transform_ = transform;
    transformChanged_ = true;
    MarkSceneChanged();
}

void SceneEntity::SetColorFilter(const ColorFilter& filter) {
    if (filter == colorFilter_) return;
    colorFilter_ = filter;
    colorFilterChanged_ = true;
    MarkSceneChanged();
}

}  // namespace talvo::viewer
