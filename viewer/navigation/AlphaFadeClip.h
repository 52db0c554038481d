#pragma once
// The clip that fades a scene object's opacity: it holds `from` until `delay`, then moves linearly
// to `to` over `duration`. The clip keeps the entity pointer: its player must stop it before the
// entity goes.

#include "viewer/navigation/anim/AnimationClip.h"
#include "viewer/scene/SceneEntity.h"

namespace talvo::viewer {

// A negative delay or duration drops that key: the clip then ends at the last key it kept.
anim::AnimationClip CreateAlphaFadeClip(SceneEntity* entity, float from, float to, float delay, float duration);

}  // namespace talvo::viewer
