/*
 * Builds one linear opacity curve whose keys are timed relative to the key before, so the clip
 * lasts delay plus duration.
 */
#include "viewer/navigation/AlphaFadeClip.h"

#include "viewer/navigation/anim/AnimationCurve.h"

namespace talvo::viewer {

anim::AnimationClip CreateAlphaFadeClip(SceneEntity* entity, float from, float to, float delay, float duration) {
    const anim::TimingFunction linear{.tag = anim::TimingTag::Linear};
    anim::AnimationCurve curve(from, 0.0f);
    curve.AddKey(from, {.relative = true, .time = delay}, linear);
    curve.AddKey(to, {.relative = true, .time = duration}, linear);
    anim::AnimationClip clip;
    // Each evaluated value is written straight to the entity through the captured pointer.
    anim::AddCurve(clip, std::move(curve), [entity](float opacity) { entity->SetOpacity(opacity); });
    return clip;
}

}  // namespace talvo::viewer
