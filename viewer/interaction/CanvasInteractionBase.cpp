/*
 * Turns canvas input into navigation. Keys step along the path or jump; a left drag or pan gesture
 * pans; the wheel and pinch zoom about the pointer; rotate gestures turn the view; clicks and taps
 * open links or fly to the object under the point. Each camera-moving gesture brackets itself with
 * BeginGesture and EndGesture, and pinch or rotate cancel a pending drag. Update runs each frame:
 * it supplies now_ for key repeat and the wheel timeout, fires repeated steps and refreshes the
 * cursor and video hover.
 */
#include "viewer/interaction/CanvasInteractionBase.h"

#include <cmath>
#include <limits>
#include <optional>

#include "foundation/url/URLCoding.h"
#include "platform/KeyCodes.h"
#include "viewer/interaction/WebLinks.h"
#include "viewer/views/TextViews.h"

namespace talvo::viewer {
namespace {

using platform::EventType;

// A step key pressed with either GUI modifier is consumed without making a step.
constexpr uint16_t kSystemKeys = kModifierLeftGui | kModifierRightGui;
// One wheel event away from the user divides the target size by 1.05, to about 95.2%; one toward
// the user multiplies it by 1.05.
constexpr double kWheelZoomFactor = 1.05;
// Gesture rotations arrive in radians, while the camera rotation is kept in degrees.
constexpr float kDegreesPerRadian = 57.29578f;

int32_t Code(UserActivityType type) { return static_cast<int32_t>(type); }

// Gesture coordinates are floats from whoever recognised the gesture: truncated toward zero, with
// anything outside the integers (NaN included) kept out of the conversion.
int32_t TruncateToPixel(float value) {
    // 2147483520 is the largest float below 2^31, so every value that passes fits in int32. The
    // test is also false for NaN, since any comparison with NaN is false.
    if (!(std::fabs(value) < 2147483520.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool IsForwardStepKey(int64_t key) { return key == platform::keys::PageDown || key == platform::keys::Right; }
bool IsBackwardStepKey(int64_t key) { return key == platform::keys::PageUp || key == platform::keys::Left; }

}  // namespace

// The pinch threshold is stored as a scale factor. A minimum distance of 0.1 gives 1.1, so a pinch
// starts once the accumulated scale rises above 1.1 or falls below 1/1.1.
CanvasInteractionBase::CanvasInteractionBase(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                                             INavigationSystem& navigationSystem, PresentLogger& reporter,
                                             const CanvasInteractionSettings& settings)
    : dragMinimumDistance_(settings.dragMinimumDistance),
      pinchThreshold_(1.0f + settings.pinchMinimumDistance),
      rotateMinimumAngle_(settings.rotateMinimumAngle),
      scene_(scene),
      sceneView_(sceneView),
      cameraController_(cameraController),
      navigationSystem_(navigationSystem),
      reporter_(reporter),
      flyOnSingleTap_(settings.flyOnSingleTap) {}

bool CanvasInteractionBase::IsInViewport(int32_t x, int32_t y) const {
    const Rect2i rect = sceneView_.GetViewportRect();
    const int64_t left = rect.x;
    const int64_t top = rect.y;
    // The edges are widened to 64 bits so that left + width cannot overflow. The right and bottom
    // edges are exclusive.
    return left <= x && x < left + rect.width && top <= y && y < top + rect.height;
}

glm::dvec2 CanvasInteractionBase::ToWorld(float x, float y) const {
    return ScreenToWorld(glm::vec2(x, y), cameraController_.GetCamera(), sceneView_.GetViewportRect());
}

glm::dvec2 CanvasInteractionBase::ToWorld(int32_t x, int32_t y) const {
    return ToWorld(static_cast<float>(x), static_cast<float>(y));
}

bool CanvasInteractionBase::HandleEvent(const InputEvent& event) {
    // The logo gets the first chance at every event. While the content is fully transparent,
    // nothing else on the canvas reacts.
    if (logo_ != nullptr && logo_->HandleEvent(event)) return true;
    if (scene_.GetContentOpacity() <= 0.0f) return false;
    const bool pointerEvent = event.type == CodeOf(EventType::MouseDown) || event.type == CodeOf(EventType::MouseUp) ||
                              event.type == CodeOf(EventType::MouseMove);
    // During a drag, pointer events skip the video player so that the drag keeps them.
    if (!dragging_ && pointerEvent && ForwardToVideoView(event)) return true;
    return UIResponder::HandleEvent(event);
}

// Keys

bool CanvasInteractionBase::OnKeyDown(const KeyPayload& key) {
    // Home and End jump and Backspace goes up, and each is consumed. Every other key goes to
    // StepKey, which consumes only step keys.
    switch (key.keyCode) {
        case platform::keys::Home:
            navigationSystem_.GoToStartPosition();
            return true;
        case platform::keys::End:
            navigationSystem_.GoToLastStep();
            return true;
        case platform::keys::Backspace:
            navigationSystem_.Up();
            reporter_.Report(Code(UserActivityType::GoUp));
            return true;
        default:
            return StepKey(key.keyCode, key.modifiers);
    }
}

bool CanvasInteractionBase::StepKey(int64_t keyCode, uint16_t modifiers) {
    if (!IsForwardStepKey(keyCode) && !IsBackwardStepKey(keyCode)) return false;
    const bool forward = IsForwardStepKey(keyCode);
    // With a system key held, the press makes no step but still ends a repeat in its direction. It
    // is consumed so that no other responder acts on it.
    if ((modifiers & kSystemKeys) != 0) {
        keyRepeat_.Release(forward);
        return true;
    }
    // While a key repeats, the steps come from Update's timer, not from the system's key repeat.
    if (keyRepeat_.Press(forward, now_)) StepAndReport(forward);
    // Every step-key press is consumed, including one that Press refused because a repeat is
    // already running.
    return true;
}

void CanvasInteractionBase::StepAndReport(bool forward) {
    navigationSystem_.Step(forward);
    reporter_.Report(Code(forward ? UserActivityType::StepForward : UserActivityType::StepBackward));
}

bool CanvasInteractionBase::OnKeyUp(const KeyPayload& key) {
    // Releasing a key of the other direction leaves a running repeat alone, because Release checks
    // the direction.
    if (!IsForwardStepKey(key.keyCode) && !IsBackwardStepKey(key.keyCode)) return false;
    keyRepeat_.Release(IsForwardStepKey(key.keyCode));
    return true;
}

// Mouse

bool CanvasInteractionBase::PressAt(int32_t x, int32_t y) {
    pressX_ = x;
    pressY_ = y;
    // A press outside the viewport disarms dragging until the next press.
    pressedInViewport_ = IsInViewport(x, y);
    return pressedInViewport_;
}

bool CanvasInteractionBase::OnMouseDown(const PointerPayload& pointer) { return PressAt(pointer.x, pointer.y); }

void CanvasInteractionBase::EndDrag() {
    dragging_ = false;
    navigationSystem_.EndGesture();
}

bool CanvasInteractionBase::OnMouseUp(const PointerPayload& pointer) {
    // A drag's button-up is consumed here, so the end of a drag never counts as a click.
    if (dragging_) {
        EndDrag();
        return true;
    }
    // Only a left-button release inside the viewport counts. A clicks value of 2 completes a
    // double click and flies; 1 handles a click; any other count is consumed and does nothing.
    if ((pointer.buttons & platform::kMouseButtonLeft) == 0 || !IsInViewport(pointer.x, pointer.y)) return false;
    if (pointer.clicks == 2) {
        FlyToPicked(ToWorld(pointer.x, pointer.y));
    } else if (pointer.clicks == 1) {
        HandleClickAt(pointer.x, pointer.y);
    }
    return true;
}

bool CanvasInteractionBase::OnMouseMove(const PointerPayload& pointer) {
    pointerX_ = pointer.x;
    pointerY_ = pointer.y;
    // Moves only record the pointer for Update's hover checks and are never consumed.
    return false;
}

bool CanvasInteractionBase::OnMouseDrag(const PointerPayload& pointer) {
    pointerX_ = pointer.x;
    pointerY_ = pointer.y;
    return DragTo(pointer.x, pointer.y);
}

bool CanvasInteractionBase::DragTo(int32_t x, int32_t y) {
    // Nothing drags after a press outside the viewport, or after a pinch or rotation has cancelled
    // the press.
    if (!pressedInViewport_) return false;
    if (!IsInViewport(x, y)) {
        // Leaving the viewport re-anchors the drag, so that coming back does not jump.
        if (dragging_) {
            pressX_ = x;
            pressY_ = y;
            dragStartCentre_ = cameraController_.GetCamera().GetPosition();
        }
        return true;
    }
    // The delta is measured from the press point, in 64 bits. For example, a press at (100,100)
    // and a pointer at (103,104) give (3,4).
    const glm::vec2 delta(static_cast<float>(static_cast<int64_t>(x) - pressX_),
                          static_cast<float>(static_cast<int64_t>(y) - pressY_));
    if (!dragging_) {
        // A running rotation or pinch owns the gesture, so no drag may begin.
        if (rotating_ || pinching_) return true;
        // The squared length is compared. With a minimum of 5, a move of (3,4) stays a press,
        // since 25 ≤ 25, while (3,5) starts the drag.
        if (delta.x * delta.x + delta.y * delta.y <= dragMinimumDistance_ * dragMinimumDistance_) return true;
        reporter_.Report(Code(UserActivityType::DragPan));
        dragStartCentre_ = cameraController_.GetCamera().GetPosition();
        dragging_ = true;
        navigationSystem_.BeginGesture();
    }
    const glm::dvec2 worldDelta = ScreenDeltaToWorld(delta, cameraController_.GetCamera(), sceneView_.GetViewportRect());
    // The camera is placed absolutely at the start centre minus the world delta, so the content
    // follows the pointer.
    navigationSystem_.Pan(dragStartCentre_ - worldDelta);
    reporter_.ReportIfChanged(Code(UserActivityType::DragPan));
    return true;
}

bool CanvasInteractionBase::OnMouseWheel(const PointerPayload& pointer) {
    // A zero delta or a pointer outside the viewport is left for other responders.
    if (pointer.wheelDelta == 0 || !IsInViewport(pointer.x, pointer.y)) return false;
    // One step per event, whatever the size of the delta.
    const double factor = pointer.wheelDelta > 0 ? kWheelZoomFactor : 1.0 / kWheelZoomFactor;
    // Zooming works from the target size, not the current one, so fast notches compound: two
    // notches away give size / 1.1025, about the world point under the pointer.
    navigationSystem_.Zoom(ToWorld(pointer.x, pointer.y), cameraController_.GetTargetSize() / factor);
    reporter_.ReportIfChanged(Code(UserActivityType::Zoom));
    if (!wheelGestureActive_) {
        wheelGestureActive_ = true;
        navigationSystem_.BeginGesture();
    }
    // The first notch opens a gesture. Each notch moves its end wheelGestureTimeout_ past now_,
    // and Update closes the gesture once that time has passed.
    wheelGestureEndTime_ = now_ + wheelGestureTimeout_;
    return true;
}

// Touches and gestures

bool CanvasInteractionBase::OnTouchBegin(const TouchPayload&) {
    // Only the first touch opens a gesture and only the last end closes it, so several fingers
    // make a single gesture.
    if (touchCount_ == 0) navigationSystem_.BeginGesture();
    ++touchCount_;
    return true;
}

// Touch moves do nothing here; movement is taken from the pan, pinch and rotate gestures.
bool CanvasInteractionBase::OnTouchMove(const TouchPayload&) { return false; }

bool CanvasInteractionBase::OnTouchEnd(const TouchPayload&) {
    // An end without a begin (a touch that began before the document opened) closes nothing.
    if (touchCount_ <= 0) return true;
    if (--touchCount_ == 0) navigationSystem_.EndGesture();
    return true;
}

bool CanvasInteractionBase::OnTap(const GesturePayload& tap) {
    // A tap acts as a single click at the truncated pixel. A coordinate outside the int range
    // becomes INT32_MIN before the viewport test.
    const int32_t x = TruncateToPixel(tap.x);
    const int32_t y = TruncateToPixel(tap.y);
    if (!IsInViewport(x, y)) return false;
    HandleClickAt(x, y);
    return true;
}

bool CanvasInteractionBase::OnDoubleTap(const GesturePayload& tap) {
    const int32_t x = TruncateToPixel(tap.x);
    const int32_t y = TruncateToPixel(tap.y);
    if (!IsInViewport(x, y)) return false;
    FlyToPicked(ToWorld(x, y));
    return true;
}

bool CanvasInteractionBase::OnPanGesture(const GesturePayload& pan, GesturePhase phase) {
    switch (phase) {
        case GesturePhase::Began:
            // Pan gestures reuse the mouse press and drag path, so the minimum distance and the
            // re-anchoring apply alike.
            return PressAt(TruncateToPixel(pan.x), TruncateToPixel(pan.y));
        case GesturePhase::Changed:
            return DragTo(TruncateToPixel(pan.x), TruncateToPixel(pan.y));
        case GesturePhase::Ended:
            if (!dragging_) return false;
            EndDrag();
            return true;
    }
    return false;
}

bool CanvasInteractionBase::OnPinchGesture(const GesturePayload& pinch, GesturePhase phase) {
    switch (phase) {
        case GesturePhase::Began:
            pinchInViewport_ = IsInViewport(TruncateToPixel(pinch.x), TruncateToPixel(pinch.y));
            // Scale factors arrive relative to the previous event, and pinchScale_ multiplies them
            // together until the pinch counts as started.
            pinchScale_ = 1.0f;
            // A pinch that begins in the viewport takes over from a pending press, so later pan
            // moves drag nothing.
            if (pinchInViewport_) pressedInViewport_ = dragging_ = false;
            break;
        case GesturePhase::Changed:
            PinchTo(pinch.x, pinch.y, pinch.scale);
            break;
        case GesturePhase::Ended:
            if (pinching_) {
                pinching_ = false;
                navigationSystem_.EndGesture();
            }
            break;
    }
    // Every pinch phase is consumed, even outside the viewport.
    return true;
}

void CanvasInteractionBase::PinchTo(float x, float y, float scale) {
    if (!pinchInViewport_) return;
    // A scale of 0, a negative or an endless one would make a camera of no or endless size.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return;
    if (!pinching_) {
        pinchScale_ *= scale;
        // Nothing zooms until the product leaves the dead band. With a threshold of 1.1, steps of
        // 1.05 then 1.05 give 1.1025 and start the pinch; 0.95 then 0.95 give 0.9025, which is
        // below 0.909, and start it too.
        if (!(pinchScale_ > pinchThreshold_ || pinchScale_ < 1.0f / pinchThreshold_)) return;
        pinching_ = true;
        pressedInViewport_ = dragging_ = false;
        navigationSystem_.BeginGesture();
    }
    // Only this event's own scale is applied, so the steps that built up to the threshold never
    // zoom.
    navigationSystem_.Zoom(ToWorld(x, y), cameraController_.GetTargetSize() / static_cast<double>(scale));
    reporter_.ReportIfChanged(Code(UserActivityType::Zoom));
}

bool CanvasInteractionBase::OnRotateGesture(const GesturePayload& rotate, GesturePhase phase) {
    switch (phase) {
        case GesturePhase::Began:
            // A new rotation first closes one still open, which keeps BeginGesture and EndGesture
            // paired.
            if (rotating_) {
                rotating_ = false;
                navigationSystem_.EndGesture();
            }
            rotateInViewport_ = IsInViewport(TruncateToPixel(rotate.x), TruncateToPixel(rotate.y));
            rotateStartAngle_ = cameraController_.GetTargetRotation();
            rotateAccumulated_ = 0.0f;
            return rotateInViewport_;
        case GesturePhase::Changed:
            return RotateTo(rotate.x, rotate.y, rotate.rotation);
        case GesturePhase::Ended:
            if (!rotating_) return false;
            rotating_ = false;
            navigationSystem_.EndGesture();
            return true;
    }
    return false;
}

bool CanvasInteractionBase::RotateTo(float x, float y, float rotation) {
    if (!rotateInViewport_) return false;
    // Radians per event are summed as degrees. For example, 0.01 rad per event adds about 0.573°,
    // so a 2° minimum is passed on the fourth event.
    rotateAccumulated_ += rotation * kDegreesPerRadian;
    if (!rotating_) {
        if (std::fabs(rotateAccumulated_) <= rotateMinimumAngle_) return true;
        rotating_ = true;
        pressedInViewport_ = dragging_ = false;
        navigationSystem_.BeginGesture();
    }
    float angle = rotateStartAngle_ + rotateAccumulated_;
    // This wraps the angle into [0, 360): 370 becomes 10 and -30 becomes 330.
    if (angle >= 360.0f || angle < 0.0f) angle -= 360.0f * std::floor(angle / 360.0f);
    navigationSystem_.Rotate(ToWorld(x, y), angle);
    return true;
}

// Clicks

void CanvasInteractionBase::FlyToPicked(glm::dvec2 worldPoint) {
    // No object there: the overview.
    navigationSystem_.FlyToObject(PickObjectAt(worldPoint));
    reporter_.Report(Code(UserActivityType::FlyToObject));
}

void CanvasInteractionBase::HandleClickAt(int32_t x, int32_t y) {
    const glm::dvec2 world = ToWorld(x, y);
    ZObject* object = PickObjectAt(world);
    if (object != nullptr && HandleObjectClick(object, world)) return;
    // When the object took no action, the click flies only if the setting allows it; with nothing
    // under the point, that flight goes to the overview.
    if (flyOnSingleTap_) {
        navigationSystem_.FlyToObject(object);
        reporter_.Report(Code(UserActivityType::FlyToObject));
    }
}

bool CanvasInteractionBase::HandleObjectClick(ZObject* object, glm::dvec2 worldPoint) {
    // An object-level hyperlink takes precedence over any link inside the object's content.
    const HasHyperlinkComponent* link = object->GetLink();
    if (link != nullptr && link->HasHyperlink()) {
        OpenDocumentLink(link->hyperlink, *object);
        return true;
    }
    switch (object->GetKind()) {
        case ZObjectKind::SwfGraphics: {
            const std::string url = GetViewLinkAt(object, worldPoint);
            if (url.empty()) return false;
            (void)OpenWebLink(WithWebScheme(url));
            return true;
        }
        case ZObjectKind::Text:
        case ZObjectKind::RichText: {
            const std::string url = object->GetKind() == ZObjectKind::Text ? GetTextLinkAt(object, worldPoint)
                                                                           : GetRichTextLinkAt(object, worldPoint);
            if (url.empty()) return false;
            OpenDocumentLink(WithWebScheme(url), *object);
            return true;
        }
        case ZObjectKind::VideoExternal:
            // A click on the external video already in focus plays it; otherwise the click only
            // flies to it.
            if (navigationSystem_.GetCurrentObject() == object) {
                navigationSystem_.PlayVideoOf(object);
            } else {
                navigationSystem_.FlyToObject(object);
                reporter_.Report(Code(UserActivityType::FlyToObject));
            }
            return true;
        case ZObjectKind::VideoEmbedded:
            return true;  // the on-canvas player takes its own clicks
        default:
            return false;
    }
}

void CanvasInteractionBase::OpenDocumentLink(const std::string& url, const ZObject& object) {
    // The link is reported only when it actually opened, and only in UrlForLog's form, which holds
    // no query string.
    if (OpenWebLink(url)) reporter_.ReportLink(UrlForLog(url), object.GetId(), object.GetKind());
}

std::string CanvasInteractionBase::GetRichTextLinkAt(ZObject* object, glm::dvec2 worldPoint) {
    return GetViewLinkAt(object, worldPoint);
}

std::string CanvasInteractionBase::GetTextLinkAt(ZObject* object, glm::dvec2 worldPoint) {
    return GetViewLinkAt(object, worldPoint);
}

std::string CanvasInteractionBase::GetViewLinkAt(ZObject* object, glm::dvec2 worldPoint) const {
    // The world point is taken into the object's own frame through the inverse transform and
    // narrowed to float for the views.
    const glm::vec2 local(object->GetTransform().ApplyInverse(worldPoint));
    // Text views are tried first, so a view that is both a text view and an ILinkView answers as a
    // text view.
    if (const auto* text = dynamic_cast<const TextViewBase*>(object->GetView())) {
        return text->HasLinks() ? text->GetLinkAt(local) : std::string();
    }
    if (const auto* other = dynamic_cast<const ILinkView*>(object->GetView())) {
        return other->HasLinks() ? other->GetLinkAt(local) : std::string();
    }
    return {};
}

// Hover and video players

void CanvasInteractionBase::UpdateHover() {
    // A hovered logo sets the hand cursor and ends the choice. During a drag, the cursor is left
    // as it was.
    if (logo_ != nullptr && logo_->IsHovered()) {
        cursor_ = platform::CursorKind::Hand;
        return;
    }
    if (dragging_) return;
    const bool clickable = scene_.GetContentOpacity() > 0.0f && IsInViewport(pointerX_, pointerY_) &&
                           IsClickableAt(ToWorld(pointerX_, pointerY_));
    cursor_ = clickable ? platform::CursorKind::Hand : platform::CursorKind::Arrow;
}

ZObject* CanvasInteractionBase::VideoObjectAt(int32_t x, int32_t y) {
    ZObject* object = PickObjectAt(ToWorld(x, y));
    if (object == nullptr || object->GetKind() != ZObjectKind::VideoEmbedded) return nullptr;
    // An embedded video counts only while on-canvas playback is on and its view takes raw input
    // events.
    if (!scene_.IsOnCanvasVideoPlaybackEnabled() || dynamic_cast<IInputEventView*>(object->GetView()) == nullptr) {
        return nullptr;
    }
    return object;
}

IInputEventView* CanvasInteractionBase::VideoViewAt(int32_t x, int32_t y) {
    ZObject* object = VideoObjectAt(x, y);
    return object != nullptr ? dynamic_cast<IInputEventView*>(object->GetView()) : nullptr;
}

bool CanvasInteractionBase::ForwardToVideoView(const InputEvent& event) {
    IInputEventView* view = VideoViewAt(event.pointer.x, event.pointer.y);
    return view != nullptr && view->HandleInputEvent(event);
}

void CanvasInteractionBase::UpdateVideoHover() {
    ZObject* object = VideoObjectAt(pointerX_, pointerY_);
    IInputEventView* view = object != nullptr ? dynamic_cast<IInputEventView*>(object->GetView()) : nullptr;
    // Nothing is sent while the hovered view stays the same, so enter and leave go out once per
    // change.
    if (view == hoveredVideoView_) return;
    // The view hovered last may have gone with its scene since (the scene's views are rebuilt or
    // reset under a living interaction): it hears that the pointer left only while it is still
    // the view of the object it was found on.
    if (hoveredVideoView_ != nullptr && VideoViewOf(hoveredVideoId_) == hoveredVideoView_) {
        InputEvent left;
        left.type = CodeOf(EventType::MouseLeave);
        hoveredVideoView_->HandleInputEvent(left);
    }
    if (view != nullptr) {
        InputEvent entered;
        entered.type = CodeOf(EventType::MouseEnter);
        view->HandleInputEvent(entered);
    }
    hoveredVideoView_ = view;
    // The id is kept so that the next change can check the old view still belongs to a living
    // object.
    hoveredVideoId_ = object != nullptr ? object->GetId() : std::string();
}

IInputEventView* CanvasInteractionBase::VideoViewOf(const std::string& id) const {
    ZObject* object = scene_.FindObject(id);
    return object != nullptr ? dynamic_cast<IInputEventView*>(object->GetView()) : nullptr;
}

void CanvasInteractionBase::Update(double now) {
    // now_ is read by the next StepKey press and wheel event as well as by the checks below.
    now_ = now;
    if (wheelGestureActive_ && now >= wheelGestureEndTime_) {
        wheelGestureActive_ = false;
        navigationSystem_.EndGesture();
    }
    // At most one repeated step fires per frame, because TakeDue moves the next due time past now.
    if (const std::optional<bool> forward = keyRepeat_.TakeDue(now)) StepAndReport(*forward);
    UpdateHover();
    UpdateVideoHover();
}

}  // namespace talvo::viewer
