/*
 * Runs the presenter view modes by animating four layer opacities and the screen-share rectangle,
 * and pushes them into the scene through Apply. SetViewMode, SetSingleObjectShown and EnableWebcam
 * decide each value's target. AnimateProperty and AnimateRect either replace a running animation
 * of that value with a hold-then-move clip or set the value at once. Update steps the shared
 * animation player. ComputeRects derives the full and side rectangles from the camera aspect and
 * the presenter video size, and Reset and SetPresenterVideoSize recompute them before applying a
 * mode.
 */
#include "viewer/kesto/ViewModeController.h"

#include <functional>

#include "foundation/log/Log.h"
#include "viewer/kesto/INavigationSystemActions.h"
#include "viewer/navigation/anim/AnimationCurve.h"
#include "viewer/scene/Scene.h"

namespace talvo::viewer::kesto {

namespace {

constexpr float kFrameHeight = 1080.0f;
constexpr float kMarginPerWidth = 0.009375f;
constexpr float kFadeDuration = 0.5f;
constexpr float kRectDuration = 0.9f;

// Modes 0, 1 and 3 show the presentation content, modes 4 to 6 show the screen share, and mode 2
// shows neither.
bool ShowsContent(int32_t mode) { return mode == 0 || mode == 1 || mode == 3; }
bool ShowsScreenShare(int32_t mode) { return mode >= 4 && mode <= 6; }

// Holds `from` until `delay`, then moves to `to` over `duration` with the given timing.
void AddHoldThenMove(anim::AnimationClip& clip, float from, float to, float delay, float duration,
                     anim::TimingFunction timing, std::function<void(float)> setter) {
    // The curve starts at `from` at time 0, holds there for `delay`, then moves to `to`. The keys
    // are relative, so a delay of 0.2 and a duration of 0.5 reach `to` at 0.7.
    anim::AnimationCurve curve(from, 0.0f);
    curve.AddKey(from, {.relative = true, .time = delay}, {.tag = anim::TimingTag::Linear});
    curve.AddKey(to, {.relative = true, .time = duration}, timing);
    anim::AddCurve(clip, std::move(curve), std::move(setter));
}

// The video size fitted into a box, by the side that limits it; never scaled by a side below 1.
glm::vec2 FitInto(glm::vec2 video, glm::vec2 box) {
    // Example: a 1920x1080 video in a 1000x1000 box has aspect 1.78, which is not below 1, so the
    // width limits. The scale is 1000/1920, giving 1000x562.5.
    const bool heightLimits = video.x / video.y < box.x / box.y;
    const float divisor = heightLimits ? video.y : video.x;
    // A limiting side below 1 leaves the size unscaled, which also keeps a zero side out of the
    // divisor.
    const float scale = divisor < 1.0f ? 1.0f : (heightLimits ? box.y : box.x) / divisor;
    return video * scale;
}

}  // namespace

ViewModeController::ViewModeController(Scene& scene, INavigationSystemActions& videos)
    : scene_(scene), videos_(videos) {}

bool ViewModeController::IsPresenterShown() const {
    switch (mode_) {
        // Mode 2 shows the presenter whatever the webcam state, and modes 4 and 6 need the webcam.
        // Modes 1 and 3 also need no single object shown. Mode 0, mode 5 and any other mode hide
        // the presenter.
        case 2: return true;
        case 4: case 6: return webcamEnabled_;
        case 1: case 3: return webcamEnabled_ && !singleObjectShown_;
        default: return false;
    }
}

void ViewModeController::SetViewMode(int32_t mode, bool animated) {
    if (mode < 0 || mode >= kModeCount) {
        log::Error("ViewModeController::SetViewMode: unknown view mode %d", mode);
        return;
    }
    // An animated repeat of the current mode does nothing. An unanimated repeat is applied again,
    // which lets SetPresenterVideoSize put new rectangles in place.
    if (mode == mode_ && animated) return;
    // Leaving a content mode for one without content pauses all embedded videos.
    if (ShowsContent(mode_) && !ShowsContent(mode)) videos_.PauseAllEmbeddedVideos();
    mode_ = mode;
    // A rectangle that is not on screen yet is placed at once.
    const bool glide = animated && screenShareOpacity_ > 0.0f;
    // Modes 5 and 6 use the full-frame rectangle and mode 4 uses the side rectangle; other modes
    // leave the rectangle where it is.
    if (mode == 5 || mode == 6) AnimateRect(fullRect_, glide, 0.0f, kRectDuration);
    if (mode == 4) AnimateRect(sideRect_, glide, 0.0f, kRectDuration);
    AnimateProperty(presenterAnimation_, presenterOpacity_, IsPresenterShown(), animated, 0.0f, kFadeDuration);
    AnimateProperty(backgroundAnimation_, backgroundOpacity_, !singleObjectShown_, animated, 0.0f, kFadeDuration);
    AnimateProperty(screenShareAnimation_, screenShareOpacity_, ShowsScreenShare(mode), animated, 0.0f, kFadeDuration);
    AnimateProperty(contentAnimation_, contentOpacity_, ShowsContent(mode), animated, 0.0f, kFadeDuration);
    Apply();
}

void ViewModeController::EnableWebcam(bool on) {
    if (on == webcamEnabled_) return;
    webcamEnabled_ = on;
    SetLayerVisibilityAtOnce();
}

void ViewModeController::SetLayerVisibilityAtOnce() {
    // Running fades of both layers are removed so that they cannot overwrite the values set here.
    animations_.Remove(backgroundAnimation_);
    animations_.Remove(presenterAnimation_);
    backgroundAnimation_ = presenterAnimation_ = 0;
    backgroundOpacity_ = singleObjectShown_ ? 0.0f : 1.0f;
    presenterOpacity_ = IsPresenterShown() ? 1.0f : 0.0f;
    Apply();
}

void ViewModeController::SetSingleObjectShown(bool shown, bool animated, float delay, float duration) {
    // An animated repeat is ignored. An unanimated call always applies, even cutting a running
    // fade short.
    if (shown == singleObjectShown_ && animated) return;
    singleObjectShown_ = shown;
    AnimateProperty(backgroundAnimation_, backgroundOpacity_, !shown, animated, delay, duration);
    AnimateProperty(presenterAnimation_, presenterOpacity_, IsPresenterShown(), animated, delay, duration);
    Apply();
}

void ViewModeController::SetPresenterVideoSize(int32_t width, int32_t height) {
    presenterVideoWidth_ = width;
    presenterVideoHeight_ = height;
    ComputeRects();
    // The current mode is applied again without animation so the recomputed rectangle takes effect
    // at once.
    SetViewMode(mode_, false);
}

void ViewModeController::RestoreState(const ViewModeState& state) {
    // The webcam flag is set before the mode, so the presenter target already reflects it.
    // Restoring the mode already set changes nothing more, since SetViewMode ignores an animated
    // repeat.
    if (state.webcamEnabled != webcamEnabled_) {
        webcamEnabled_ = state.webcamEnabled;
        SetLayerVisibilityAtOnce();
    }
    SetViewMode(state.mode, true);
}

void ViewModeController::Reset() {
    ComputeRects();
    webcamEnabled_ = false;
    singleObjectShown_ = false;
    // Mode 0 is applied without animation, so every layer jumps straight to its target.
    SetViewMode(0, false);
}

void ViewModeController::Update(double now) {
    // With no animation left, the scene keeps the values last applied.
    if (animations_.Count() == 0) return;
    animations_.Update(now);
    Apply();
}

void ViewModeController::AnimateProperty(int32_t& animation, float& property, bool shown, bool animate, float delay,
                                         float duration) {
    // Removing the old animation first lets a new target interrupt a fade midway. The new clip
    // starts from the current value, so nothing jumps.
    animations_.Remove(animation);
    animation = 0;
    const float target = shown ? 1.0f : 0.0f;
    if (!animate) {
        property = target;
        return;
    }
    anim::AnimationClip clip;
    AddHoldThenMove(clip, property, target, delay, duration, {.tag = anim::TimingTag::Linear},
                    [&property](float value) { property = value; });
    animation = animations_.Add(std::move(clip));
}

void ViewModeController::AnimateRect(const ScreenShareRect& target, bool animate, float delay, float duration) {
    animations_.Remove(rectAnimation_);
    rectAnimation_ = 0;
    if (!animate) {
        screenShare_ = target;
        return;
    }
    // All five rectangle values share one cubic-bezier easing whose control points live in
    // rectEasing_.
    const anim::TimingFunction eased{.tag = anim::TimingTag::CubicBezier, .bezier = &rectEasing_};
    anim::AnimationClip clip;
    float* const values[] = {&screenShare_.position.x, &screenShare_.position.y, &screenShare_.size.x,
                             &screenShare_.size.y, &screenShare_.cornerRadius};
    const float targets[] = {target.position.x, target.position.y, target.size.x, target.size.y, target.cornerRadius};
    for (size_t i = 0; i < std::size(values); ++i) {
        float* value = values[i];
        // Each pointer is captured by value and points at the member it animates.
        AddHoldThenMove(clip, *value, targets[i], delay, duration, eased, [value](float v) { *value = v; });
    }
    rectAnimation_ = animations_.Add(std::move(clip));
}

// The frame is 1080 units high and as wide as the camera's aspect makes it, with a margin of
// 0.9375% of its width around the rectangles.
void ViewModeController::ComputeRects() {
    // Example: a 16:9 camera gives a width of 1920 and a margin of 18.
    const float width = scene_.GetCameraController().GetAspectRatio() * kFrameHeight;
    const float margin = kMarginPerWidth * width;
    glm::vec2 video(static_cast<float>(presenterVideoWidth_), static_cast<float>(presenterVideoHeight_));
    // An unknown video size is treated as 1x1, so each rectangle becomes a square as high as its
    // box.
    if (presenterVideoWidth_ == 0 || presenterVideoHeight_ == 0) video = glm::vec2(1.0f);
    const glm::vec2 frame(width, kFrameHeight);

    const glm::vec2 full = FitInto(video, frame - 2.0f * margin);
    // Centred in the frame and stored as fractions of it. Example: a 1920x1080 frame and video
    // give a 1884x1044 box and a fit of 1856x1044 at (32, 18), stored as position (0.0167, 0.0167)
    // and size (0.967, 0.967).
    fullRect_ = {.position = (frame / 2.0f - full / 2.0f) / frame, .size = full / frame};

    const float side = kFrameHeight - 2.0f * margin;
    // The side box is a square as high as the frame less two margins, set against the right and
    // top margins. Example: at 1920 wide it is 1044 square with its corner at (858, 18).
    const glm::vec2 boxCorner(width - side - margin, margin);
    const glm::vec2 fitted = FitInto(video, glm::vec2(side));
    sideRect_ = {.position = (boxCorner + side / 2.0f - fitted / 2.0f) / frame, .size = fitted / frame};
}

void ViewModeController::Apply() {
    scene_.SetContentOpacity(contentOpacity_);
    scene_.SetBackgroundOpacity(backgroundOpacity_);
    // The presenter opacity goes to the first layer and the screen share to the second, whose
    // corner radius is passed through SetValue.
    scene_.GetFirstLayer()->SetOpacity(presenterOpacity_);
    SceneLayer& screenShare = *scene_.GetSecondLayer();
    screenShare.SetOpacity(screenShareOpacity_);
    screenShare.SetPosition(screenShare_.position);
    screenShare.SetSize(screenShare_.size);
    screenShare.SetValue(screenShare_.cornerRadius);
}

}  // namespace talvo::viewer::kesto
