#pragma once
// The presenter view modes of a kesto presentation: which of the canvas content, the canvas
// background, the presenter's video layer and the screen-share layer are shown, and where the
// screen-share rectangle sits. Changes fade and glide with short animations; the results are
// written into the scene, whose view draws them.
//
// Modes: 0 content only, 1 presenter and content, 2 presenter only, 3 as 1, 4 presenter and screen
// share (side rectangle), 5 screen share only (full rectangle), 6 as 5 with the presenter.

#include <cstdint>

#include <glm/vec2.hpp>

#include "viewer/navigation/AnimationPlayer.h"
#include "viewer/navigation/anim/CubicBezier.h"

namespace talvo::viewer {
class Scene;
}  // namespace talvo::viewer

namespace talvo::viewer::kesto {

class INavigationSystemActions;

// Position and size as fractions of the frame (x and width of its width, y and height of its
// height); the corner radius likewise.
struct ScreenShareRect {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};
    float cornerRadius = 0.006f;
};

struct ViewModeState {
    int32_t mode = 0;
    bool webcamEnabled = false;
};

class ViewModeController {
public:
    static constexpr int32_t kModeCount = 7;

    // Both outlive the controller; the actions pause the embedded videos when the content goes.
    // Reset it once the scene's aspect ratio is known.
    ViewModeController(Scene& scene, INavigationSystemActions& videos);
    ViewModeController(const ViewModeController&) = delete;
    ViewModeController& operator=(const ViewModeController&) = delete;

    // A mode outside 0..6 is refused with an error. The current mode again, animated, does nothing.
    void SetViewMode(int32_t mode, bool animated);
    void EnableWebcam(bool on);
    // Whether the state machine shows one object alone, which hides the background.
    void SetSingleObjectShown(bool shown, bool animated, float delay, float duration);
    void SetPresenterVideoSize(int32_t width, int32_t height);
    void RestoreState(const ViewModeState& state);
    ViewModeState GetState() const { return {mode_, webcamEnabled_}; }
    int32_t GetMode() const { return mode_; }
    void Reset();
    void Update(double now);
    bool IsAnimating() { return animations_.Count() != 0; }

    const ScreenShareRect& GetFullRect() const { return fullRect_; }
    const ScreenShareRect& GetSideRect() const { return sideRect_; }

private:
    bool IsPresenterShown() const;
    void AnimateProperty(int32_t& animation, float& property, bool shown, bool animate, float delay, float duration);
    void AnimateRect(const ScreenShareRect& target, bool animate, float delay, float duration);
    void ComputeRects();
    void SetLayerVisibilityAtOnce();
    void Apply();

    int32_t mode_ = 0;
    bool webcamEnabled_ = false;
    bool singleObjectShown_ = false;
    int32_t presenterVideoWidth_ = 1;
    int32_t presenterVideoHeight_ = 1;
    float contentOpacity_ = 0.0f;
    float backgroundOpacity_ = 0.0f;
    float presenterOpacity_ = 0.0f;
    ScreenShareRect screenShare_{.cornerRadius = 0.0f};
    float screenShareOpacity_ = 0.0f;
    AnimationPlayer animations_;
    anim::CubicBezier rectEasing_{0.8, 0.0, 0.2, 1.0};
    int32_t backgroundAnimation_ = 0;
    int32_t presenterAnimation_ = 0;
    int32_t contentAnimation_ = 0;
    int32_t screenShareAnimation_ = 0;
    int32_t rectAnimation_ = 0;
    ScreenShareRect fullRect_;
    ScreenShareRect sideRect_;
    Scene& scene_;
    INavigationSystemActions& videos_;
};

}  // namespace talvo::viewer::kesto
