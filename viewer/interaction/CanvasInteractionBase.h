#pragma once
// Turns the viewer's raw input into navigation: keys step along the path, a left-button drag pans,
// the wheel and pinches zoom, rotate gestures turn the camera, clicks and taps fly to objects, open
// links and start videos. It keeps the pointer cursor (arrow or hand) and tells on-canvas video
// players when the pointer comes over them.
//
// Everything that moves the camera goes through the navigation system's commands; the camera is
// only read. Each camera move of a gesture (drag, wheel, pinch, rotate, touches) is bracketed by one
// BeginGesture and one EndGesture. What a click picks, and whether the pointer shows the hand,
// depends on the presentation type: the derived classes decide.

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "platform/Window.h"
#include "viewer/camera/CameraController.h"
#include "viewer/input/CanvasInputTargets.h"
#include "viewer/input/StepKeyRepeat.h"
#include "viewer/input/UIResponder.h"
#include "viewer/interaction/CanvasInteractionSettings.h"
#include "viewer/navigation/INavigationSystem.h"
#include "viewer/navigation/PresentLogger.h"
#include "viewer/scene/Scene.h"
#include "viewer/views/LogoWatermarks.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {

class CanvasInteractionBase : public UIResponder {
public:
    CanvasInteractionBase(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                          INavigationSystem& navigationSystem, PresentLogger& reporter,
                          const CanvasInteractionSettings& settings);
    ~CanvasInteractionBase() override = default;
    CanvasInteractionBase(const CanvasInteractionBase&) = delete;
    CanvasInteractionBase& operator=(const CanvasInteractionBase&) = delete;

    // The scene view's logo, which sees every event first; null for none.
    void SetLogoView(ILogoView* logo) { logo_ = logo; }

    // Nothing reaches the canvas while its content is invisible.
    bool HandleEvent(const InputEvent& event) override;
    bool OnKeyDown(const KeyPayload& key) override;
    bool OnKeyUp(const KeyPayload& key) override;
    bool OnMouseDown(const PointerPayload& pointer) override;
    bool OnMouseUp(const PointerPayload& pointer) override;
    bool OnMouseMove(const PointerPayload& pointer) override;
    bool OnMouseDrag(const PointerPayload& pointer) override;
    bool OnMouseWheel(const PointerPayload& pointer) override;
    bool OnTouchBegin(const TouchPayload& touch) override;
    bool OnTouchMove(const TouchPayload& touch) override;
    bool OnTouchEnd(const TouchPayload& touch) override;
    bool OnTap(const GesturePayload& tap) override;
    bool OnDoubleTap(const GesturePayload& tap) override;
    bool OnPanGesture(const GesturePayload& pan, GesturePhase phase) override;
    bool OnPinchGesture(const GesturePayload& pinch, GesturePhase phase) override;
    bool OnRotateGesture(const GesturePayload& rotate, GesturePhase phase) override;
    // Per frame, before the navigation system's update: ends an idle wheel gesture, repeats a held
    // step key, and refreshes the cursor and the hovered video player.
    void Update(double now) override;

    // Acts on a click at a window point: the picked object's link or video, else (with fly on
    // single tap) a flight to it or to the overview.
    virtual void HandleClickAt(int32_t x, int32_t y);
    // The cursor from the last pointer position.
    virtual void UpdateHover();
    // The link under a world point in a rich-text or text object; empty when none.
    virtual std::string GetRichTextLinkAt(ZObject* object, glm::dvec2 worldPoint);
    virtual std::string GetTextLinkAt(ZObject* object, glm::dvec2 worldPoint);
    // The object a click at the world point addresses, or null.
    virtual ZObject* PickObjectAt(glm::dvec2 worldPoint) = 0;
    // Whether a click there would do something (the pointer shows the hand).
    virtual bool IsClickableAt(glm::dvec2 worldPoint) = 0;

    platform::CursorKind GetCursor() const { return cursor_; }

protected:
    // Inside the letter-boxed viewport.
    bool IsInViewport(int32_t x, int32_t y) const;
    glm::dvec2 ToWorld(int32_t x, int32_t y) const;
    glm::dvec2 ToWorld(float x, float y) const;

    Scene& GetScene() const { return scene_; }
    CameraController& GetCameraController() const { return cameraController_; }
    INavigationSystem& GetNavigationSystem() const { return navigationSystem_; }
    // The link under a world point in the view of the object (a text view, or another view with
    // links), through the object's own coordinates.
    std::string GetViewLinkAt(ZObject* object, glm::dvec2 worldPoint) const;

private:
    bool PressAt(int32_t x, int32_t y);
    bool DragTo(int32_t x, int32_t y);
    void PinchTo(float x, float y, float scale);
    bool RotateTo(float x, float y, float rotation);
    void EndDrag();
    bool StepKey(int64_t keyCode, uint16_t modifiers);
    void StepAndReport(bool forward);
    void FlyToPicked(glm::dvec2 worldPoint);
    bool HandleObjectClick(ZObject* object, glm::dvec2 worldPoint);
    // Opens a link of the document and reports it; a refused link counts as handled all the same.
    void OpenDocumentLink(const std::string& url, const ZObject& object);
    // The embedded video under a window point whose view takes pointer events, and that view; null
    // for none.
    ZObject* VideoObjectAt(int32_t x, int32_t y);
    IInputEventView* VideoViewAt(int32_t x, int32_t y);
    bool ForwardToVideoView(const InputEvent& event);
    void UpdateVideoHover();
    // The pointer-taking view of the object with `id` now, or null.
    IInputEventView* VideoViewOf(const std::string& id) const;

    bool pressedInViewport_ = false;
    bool dragging_ = false;
    int32_t pressX_ = 0;
    int32_t pressY_ = 0;
    glm::dvec2 dragStartCentre_{0.0, 0.0};
    float dragMinimumDistance_;
    bool pinchInViewport_ = false;
    bool pinching_ = false;
    float pinchScale_ = 1.0f;
    float pinchThreshold_;
    bool rotateInViewport_ = false;
    bool rotating_ = false;
    float rotateStartAngle_ = 0.0f;
    float rotateAccumulated_ = 0.0f;
    float rotateMinimumAngle_;
    StepKeyRepeat keyRepeat_;
    bool wheelGestureActive_ = false;
    double wheelGestureEndTime_ = 0.0;
    const float wheelGestureTimeout_ = 0.1f;
    IInputEventView* hoveredVideoView_ = nullptr;
    // The object the hovered view was found on: a view is only told anything while it is still its view.
    std::string hoveredVideoId_;
    Scene& scene_;
    SceneView& sceneView_;
    CameraController& cameraController_;
    INavigationSystem& navigationSystem_;
    PresentLogger& reporter_;
    double now_ = 0.0;
    int32_t touchCount_ = 0;
    bool flyOnSingleTap_;
    int32_t pointerX_ = 0;
    int32_t pointerY_ = 0;
    platform::CursorKind cursor_ = platform::CursorKind::Arrow;
    ILogoView* logo_ = nullptr;
};

}  // namespace talvo::viewer
