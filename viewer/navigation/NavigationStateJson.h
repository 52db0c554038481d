#pragma once
// The JSON forms of where the viewer stands, as the navigation systems save them into the viewer
// state: points, cameras, path positions, view modes, the kesto navigation state (its members
// straight in the object handed over) and the moren presentation state (under
// "presentation_state").
//
// Saved states come from a file on disk, so the readers trust nothing: a member of the wrong JSON
// type, a camera that is not finite or has no positive size, or a kesto state without any focus is
// refused with a logged error, and the record is left as it was. A missing member reads as its
// default (0, false, the empty string).

#include <cstdint>
#include <string>
#include <variant>

#include <glm/vec2.hpp>
#include <json/value.h>

#include "viewer/camera/Camera.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer {

// The kesto navigation state.
struct NavigationState {
    PathPosition path{0, 0};
    // Nothing, the document id of the focused object, or a free camera.
    std::variant<std::monostate, std::string, Camera> focus;
    int32_t viewMode = 0;
    bool isWebcamEnabled = false;

    // Path and focus only.
    bool operator==(const NavigationState& other) const { return path == other.path && focus == other.focus; }
};

// What the last command of a moren presentation left the view on.
enum class PresentationStateType : int32_t { FreeCamera = 0, FocusObject = 1, Path = 2 };

// The moren presentation state.
struct PresentationState {
    PathPosition path{0, 0};
    PresentationStateType type = PresentationStateType::FreeCamera;
    Camera camera;
    std::string objectId;

    bool operator==(const PresentationState&) const = default;
};

void WritePointJson(Json::Value& value, glm::dvec2 point);
[[nodiscard]] bool ReadPointJson(const Json::Value& value, glm::dvec2& point);
void WriteCameraJson(Json::Value& value, const Camera& camera);
// Refuses a camera that is not finite or whose size is not positive.
[[nodiscard]] bool ReadCameraJson(const Json::Value& value, Camera& camera);
void WritePathPositionJson(Json::Value& value, const PathPosition& position);
[[nodiscard]] bool ReadPathPositionJson(const Json::Value& value, PathPosition& position);
// A mode without a stored name (3, 6, anything outside 0..6) is logged and written as "".
void WriteViewModeJson(Json::Value& value, int32_t viewMode);
// A name that is not stored (or missing) is logged and leaves the mode as it was; only a value
// that is not a string is refused.
[[nodiscard]] bool ReadViewModeJson(const Json::Value& value, int32_t& viewMode);

void WriteNavigationStateJson(Json::Value& object, const NavigationState& state);
// The caller sets the defaults; on refusal `state` keeps them.
[[nodiscard]] bool ReadNavigationStateJson(const Json::Value& object, NavigationState& state);
// Into the object the caller passes (the "presentation_state" member).
void WritePresentationStateJson(Json::Value& object, const PresentationState& state);
// A type outside 0..2 keeps the default without a message; on refusal `state` keeps what it had.
[[nodiscard]] bool ReadPresentationStateJson(const Json::Value& object, PresentationState& state);

}  // namespace talvo::viewer
