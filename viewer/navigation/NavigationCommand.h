#pragma once
// One navigation request as a value: a kind and the payload that kind carries. Key presses, canvas
// gestures, the host, autoplay and restored states all become commands; command filters rewrite
// them (None cancels) before a navigation system executes them.

#include <cstdint>
#include <ostream>
#include <string_view>
#include <variant>

#include <glm/vec2.hpp>

#include "viewer/camera/Camera.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer {

class ZObject;

enum class CommandKind : int32_t {
    None = 0,
    Step = 1,
    GoToPath = 2,
    Up = 3,
    SetCamera = 4,
    FlyToObject = 5,
    ZoomIn = 6,
    ZoomOut = 7,
    BeginGesture = 8,
    EndGesture = 9,
    Pan = 10,
    Zoom = 11,
    Rotate = 12,
    MoveCamera = 13,
    StopVideoPlay = 14,
    StartAutoPlay = 15,
    StopAutoPlay = 16,
    StartAutoPlayWithVoiceover = 17,
    SetNavigationStateFocused = 18,
    SetNavigationStateFree = 19,
    ResumeVideo = 20,
    PauseVideo = 21,
    SeekVideo = 22,
    SetViewMode = 23,
    EnableWebcam = 24,
};

// How kesto presentations navigate.
enum class NavigationMode : int32_t { None = 0, FreeNavigation = 1, PathNavigation = 2, SnapOut = 3, SnapIn = 4 };
// How kesto presentations move to an object.
enum class TransitionType : int32_t { PageFade = 0, FlyToOverview = 1, FlyToTopic = 2, Action = 3, ViewModeFade = 4, Instant = 5 };

// The payload alternatives, in their order in the union. Pan and Zoom carry absolute targets.
struct PanPayload {
    glm::dvec2 targetCenter{0.0};
    bool operator==(const PanPayload&) const = default;
};
struct ZoomPayload {
    glm::dvec2 point{0.0};  // kept in place
    glm::dvec2 size{0.0};   // the visible size to reach
    bool operator==(const ZoomPayload&) const = default;
};
struct RotatePayload {
    glm::dvec2 point{0.0};
    float angle = 0.0f;  // degrees to reach
    bool operator==(const RotatePayload&) const = default;
};
struct MoveCameraPayload {
    Camera camera;
    bool operator==(const MoveCameraPayload&) const = default;
};
struct StepPayload {
    bool forward = true;
    bool operator==(const StepPayload&) const = default;
};
struct GoToPathPayload {
    PathPosition position;
    bool operator==(const GoToPathPayload&) const = default;
};
struct SetCameraPayload {
    Camera camera;
    bool operator==(const SetCameraPayload&) const = default;
};
struct FlyToObjectPayload {
    ZObject* object = nullptr;  // null: the overview
    int32_t transition = static_cast<int32_t>(TransitionType::FlyToOverview);
    // The object alone decides: flights to one object are the same request however they fly.
    bool operator==(const FlyToObjectPayload& o) const { return object == o.object; }
};
struct AutoPlayPayload {
    int32_t intervalMs = 0;
    bool operator==(const AutoPlayPayload&) const = default;
};
struct FocusedStatePayload {
    PathPosition position;
    ZObject* object = nullptr;
    int32_t animateTopic = 0;
    int32_t transition = 0;  // 0 "pathEagle", 1 "freeEagle", 2 "instant"
    float speedFactor = 1.0f;
    bool operator==(const FocusedStatePayload&) const = default;
};
struct FreeStatePayload {
    PathPosition position;
    Camera camera;
    bool animateTopic = false;
    bool animateCamera = false;
    bool operator==(const FreeStatePayload&) const = default;
};
struct SeekPayload {
    int32_t position = 0;
    bool operator==(const SeekPayload&) const = default;
};
struct ViewModePayload {
    int32_t mode = 0;
    bool animated = false;
    bool operator==(const ViewModePayload&) const = default;
};
struct WebcamPayload {
    bool on = false;
    bool operator==(const WebcamPayload&) const = default;
};

using NavigationCommandPayload =
    std::variant<std::monostate, PanPayload, ZoomPayload, RotatePayload, MoveCameraPayload, StepPayload, GoToPathPayload,
                 SetCameraPayload, FlyToObjectPayload, AutoPlayPayload, FocusedStatePayload, FreeStatePayload,
                 SeekPayload, ViewModePayload, WebcamPayload>;

class NavigationCommand {
public:
    // None, without payload.
    NavigationCommand() = default;

    static NavigationCommand Step(bool forward) { return {CommandKind::Step, StepPayload{forward}}; }
    static NavigationCommand GoToPath(PathPosition position) { return {CommandKind::GoToPath, GoToPathPayload{position}}; }
    static NavigationCommand Up() { return NavigationCommand(CommandKind::Up); }
    static NavigationCommand SetCamera(const Camera& camera) { return {CommandKind::SetCamera, SetCameraPayload{camera}}; }
    static NavigationCommand FlyToObject(ZObject* object, int32_t transition) {
        return {CommandKind::FlyToObject, FlyToObjectPayload{object, transition}};
    }
    static NavigationCommand FlyToOverview(int32_t transition) { return FlyToObject(nullptr, transition); }
    static NavigationCommand ZoomIn() { return NavigationCommand(CommandKind::ZoomIn); }
    static NavigationCommand ZoomOut() { return NavigationCommand(CommandKind::ZoomOut); }
    static NavigationCommand BeginGesture() { return NavigationCommand(CommandKind::BeginGesture); }
    static NavigationCommand EndGesture() { return NavigationCommand(CommandKind::EndGesture); }
    static NavigationCommand Pan(glm::dvec2 targetCenter) { return {CommandKind::Pan, PanPayload{targetCenter}}; }
    static NavigationCommand Zoom(glm::dvec2 point, glm::dvec2 size) { return {CommandKind::Zoom, ZoomPayload{point, size}}; }
    static NavigationCommand Rotate(glm::dvec2 point, float angle) { return {CommandKind::Rotate, RotatePayload{point, angle}}; }
    static NavigationCommand MoveCamera(const Camera& camera) { return {CommandKind::MoveCamera, MoveCameraPayload{camera}}; }
    static NavigationCommand StopVideoPlay() { return NavigationCommand(CommandKind::StopVideoPlay); }
    static NavigationCommand StartAutoPlay(int32_t intervalMs) { return {CommandKind::StartAutoPlay, AutoPlayPayload{intervalMs}}; }
    static NavigationCommand StopAutoPlay() { return NavigationCommand(CommandKind::StopAutoPlay); }
    static NavigationCommand StartAutoPlayWithVoiceover() { return NavigationCommand(CommandKind::StartAutoPlayWithVoiceover); }
    static NavigationCommand SetNavigationStateFocused(PathPosition position, ZObject* object, bool animateTopic,
                                                       int32_t transition, float speedFactor) {
        return {CommandKind::SetNavigationStateFocused,
                FocusedStatePayload{position, object, animateTopic ? 1 : 0, transition, speedFactor}};
    }
    static NavigationCommand SetNavigationStateFree(PathPosition position, const Camera& camera, bool animateTopic,
                                                    bool animateCamera) {
        return {CommandKind::SetNavigationStateFree, FreeStatePayload{position, camera, animateTopic, animateCamera}};
    }
    static NavigationCommand ResumeVideo() { return NavigationCommand(CommandKind::ResumeVideo); }
    static NavigationCommand PauseVideo() { return NavigationCommand(CommandKind::PauseVideo); }
    static NavigationCommand SeekVideo(int32_t position) { return {CommandKind::SeekVideo, SeekPayload{position}}; }
    static NavigationCommand SetViewMode(int32_t mode, bool animated) {
        return {CommandKind::SetViewMode, ViewModePayload{mode, animated}};
    }
    static NavigationCommand EnableWebcam(bool on) { return {CommandKind::EnableWebcam, WebcamPayload{on}}; }

    CommandKind GetKind() const { return kind_; }
    const NavigationCommandPayload& GetPayload() const { return payload_; }
    // The alternative held, 0 to 13, or -1 for none.
    int32_t GetPayloadIndex() const { return static_cast<int32_t>(payload_.index()) - 1; }
    // The payload of type P, or null when the command carries another.
    template <class P>
    const P* Get() const {
        return std::get_if<P>(&payload_);
    }

    // Same kind and, for kinds with a payload, equal payloads (a NaN never equals).
    bool operator==(const NavigationCommand& other) const;

private:
    explicit NavigationCommand(CommandKind kind) : kind_(kind) {}
    NavigationCommand(CommandKind kind, NavigationCommandPayload payload) : kind_(kind), payload_(std::move(payload)) {}

    CommandKind kind_ = CommandKind::None;
    NavigationCommandPayload payload_;
};

// The kinds with a payload: Step, GoToPath, SetCamera, FlyToObject, Pan, Zoom, Rotate, MoveCamera,
// StartAutoPlay, the two navigation states, SeekVideo, SetViewMode and EnableWebcam.
bool CommandKindHasPayload(CommandKind kind);

// Names; empty for a value outside the table.
std::string_view CommandKindName(int32_t kind);
std::string_view NavigationModeName(int32_t mode);
std::string_view TransitionTypeName(int32_t type);
// The text form of a view mode in saved navigation states; value 3 has none.
std::string_view ViewModeText(int32_t mode);
// The name of a view mode in log messages ("ContentOnly" to "ScreenShareImmersive").
std::string_view ViewModeName(int32_t mode);

// "Step(next)", "Pan(10, 20)", "FlyToObject([Overview], FreeNavigation)", "None()".
std::ostream& operator<<(std::ostream& out, const NavigationCommand& command);

}  // namespace talvo::viewer
