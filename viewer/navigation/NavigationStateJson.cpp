/*
 * Writes and reads saved navigation and presentation states as jsoncpp values, and screens
 * restored cameras. Every reader stages into a local copy and checks each member's type before its
 * typed read. It assigns to the caller's output only once everything has read, so a refused state
 * leaves the output as it was. The two state readers log a refusal with a shortened compact print
 * of the JSON from SavedTextExcerpt.
 */
#include "viewer/navigation/NavigationStateJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"
#include "viewer/navigation/NavigationCommand.h"

namespace talvo::viewer {

namespace {

constexpr int32_t kViewModeCount = 7;

// The typed reads of jsoncpp throw on a value of another type: every read below checks first.
// A missing member (null) reads as the type's zero.
bool IsNullOr(const Json::Value& value, bool (Json::Value::*isType)() const) {
    return value.isNull() || (value.*isType)();
}

bool ReadDouble(const Json::Value& value, double& out) {
    if (!IsNullOr(value, &Json::Value::isNumeric)) return false;
    out = value.isNull() ? 0.0 : value.asDouble();
    return true;
}

bool ReadInt(const Json::Value& value, int32_t& out) {
    if (!IsNullOr(value, &Json::Value::isInt)) return false;
    out = value.isNull() ? 0 : value.asInt();
    return true;
}

bool ReadString(const Json::Value& value, std::string& out) {
    if (!IsNullOr(value, &Json::Value::isString)) return false;
    out = value.isNull() ? std::string() : value.asString();
    return true;
}

bool ReadBool(const Json::Value& value, bool& out) {
    if (!IsNullOr(value, &Json::Value::isBool)) return false;
    out = !value.isNull() && value.asBool();
    return true;
}

bool IsObjectOrNull(const Json::Value& value) { return IsNullOr(value, &Json::Value::isObject); }

bool IsUsableCamera(const Camera& camera) {
    // Position and rotation must be finite and both sizes strictly positive, so a zero-size camera
    // read from missing members fails here.
    return std::isfinite(camera.px) && std::isfinite(camera.py) && std::isfinite(camera.r) &&
           std::isfinite(camera.sx) && std::isfinite(camera.sy) && camera.sx > 0.0 && camera.sy > 0.0;
}

}  // namespace

bool IsCameraWithinReach(const Camera& camera, const TBounds2D<double>& documentBounds) {
    if (!IsUsableCamera(camera)) return false;
    // An empty document still has a unit of room around its origin.
    const TBounds2D<double> bounds = documentBounds.IsEmpty() ? TBounds2D<double>(glm::dvec2(0.0)) : documentBounds;
    // The extent is the box's larger side but at least 1, so an empty document's single-point box
    // still yields a usable scale; a 200 by 50 document gives extent 200.
    const double extent = std::max({bounds.GetWidth(), bounds.GetHeight(), 1.0});
    const double reach = kCameraReach * extent;
    const bool centreNear = camera.px >= bounds.min.x - reach && camera.px <= bounds.max.x + reach &&
                            camera.py >= bounds.min.y - reach && camera.py <= bounds.max.y + reach;
    const double smallest = extent / kDeepestZoom;
    const double largest = extent * kCameraReach;
    // Both sides of the camera size are held between extent / kDeepestZoom and extent *
    // kCameraReach, so a very stretched camera fails on whichever side leaves that range.
    const bool sizeSane = std::min(camera.sx, camera.sy) >= smallest && std::max(camera.sx, camera.sy) <= largest;
    return centreNear && sizeSane;
}

std::string SavedTextExcerpt(std::string_view text) {
    if (text.size() <= kSavedTextExcerptBytes) return std::string(text);
    // text[cut] is in range because the text is longer than the cut. A cut landing on the second
    // byte of a two-byte character steps back to its lead byte, and the excerpt ends before that
    // character.
    size_t cut = kSavedTextExcerptBytes;
    // Never in the middle of a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
    // The suffix reports the full length, not the excerpt's: N in "... (N bytes)" is text.size().
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

void WritePointJson(Json::Value& value, glm::dvec2 point) {
    value["x"] = point.x;
    value["y"] = point.y;
}

bool ReadPointJson(const Json::Value& value, glm::dvec2& point) {
    // A missing point reads as (0, 0); a non-object or a non-numeric coordinate refuses it and
    // leaves point unchanged.
    if (!IsObjectOrNull(value)) return false;
    glm::dvec2 read{0.0};
    if (!ReadDouble(value["x"], read.x) || !ReadDouble(value["y"], read.y)) return false;
    point = read;
    return true;
}

void WriteCameraJson(Json::Value& value, const Camera& camera) {
    WritePointJson(value["position"], camera.GetPosition());
    value["rotation"] = static_cast<double>(camera.GetRotation());
    WritePointJson(value["size"], camera.GetSize());
}

bool ReadCameraJson(const Json::Value& value, Camera& camera) {
    if (!IsObjectOrNull(value)) return false;
    glm::dvec2 position{0.0};
    double rotation = 0.0;
    glm::dvec2 size{0.0};
    if (!ReadPointJson(value["position"], position) || !ReadDouble(value["rotation"], rotation) ||
        !ReadPointJson(value["size"], size) || !(std::abs(rotation) <= std::numeric_limits<float>::max())) {
        return false;
    }
    Camera read;
    read.SetPosition(position);
    read.SetRotation(static_cast<float>(rotation));
    read.SetSize(size);
    // A missing size reads as zero and is refused here, so every accepted camera carries a
    // positive size.
    if (!IsUsableCamera(read)) return false;
    camera = read;
    return true;
}

void WritePathPositionJson(Json::Value& value, const PathPosition& position) {
    value["step"] = position.step;
    value["action"] = position.action;
}

bool ReadPathPositionJson(const Json::Value& value, PathPosition& position) {
    if (!IsObjectOrNull(value)) return false;
    PathPosition read{0, 0};
    if (!ReadInt(value["step"], read.step) || !ReadInt(value["action"], read.action)) return false;
    position = read;
    return true;
}

void WriteViewModeJson(Json::Value& value, int32_t viewMode) {
    const std::string_view name = ViewModeText(viewMode);
    // Mode 3 and any mode outside the text table write an empty string after the error; the reader
    // never maps that back to a mode.
    if (name.empty()) {
        log::Error("NavigationState serialization: invalid viewMode: %s", ViewModeName(viewMode));
    }
    value = std::string(name);
}

bool ReadViewModeJson(const Json::Value& value, int32_t& viewMode) {
    std::string name;
    if (!ReadString(value, name)) return false;
    for (int32_t mode = 0; mode < kViewModeCount; ++mode) {
        if (!name.empty() && ViewModeText(mode) == name) {
            viewMode = mode;
            return true;
        }
    }
    // An unknown or missing name is logged but not refused: the caller's view mode stays as it was
    // and reading goes on.
    log::Error("NavigationState serialization: invalid viewMode serialization: %s", SavedTextExcerpt(name));
    return true;
}

void WriteNavigationStateJson(Json::Value& object, const NavigationState& state) {
    WritePathPositionJson(object["path"], state.path);
    // Only one of "camera" and "focus_object" is written, according to which alternative the focus
    // holds.
    if (const auto* camera = std::get_if<Camera>(&state.focus)) WriteCameraJson(object["camera"], *camera);
    if (const auto* id = std::get_if<std::string>(&state.focus)) object["focus_object"] = *id;
    WriteViewModeJson(object["viewMode"], state.viewMode);
    object["isWebcamEnabled"] = state.isWebcamEnabled;
}

bool ReadNavigationStateJson(const Json::Value& object, NavigationState& state) {
    NavigationState read = state;
    bool ok = object.isObject() && ReadPathPositionJson(object["path"], read.path);
    // The member's presence decides, not its value: "focus_object": null reads as an empty id, and
    // any camera member is then ignored.
    if (ok && object.isMember("focus_object")) {
        std::string id;
        ok = ReadString(object["focus_object"], id);
        read.focus = id;
    } else if (ok) {
        // Saved without a focused object, the state holds the free camera.
        Camera camera;
        // A state with neither member is refused, because the missing camera reads with zero size.
        ok = ReadCameraJson(object["camera"], camera);
        read.focus = camera;
    }
    ok = ok && ReadViewModeJson(object["viewMode"], read.viewMode) &&
         ReadBool(object["isWebcamEnabled"], read.isWebcamEnabled);
    if (!ok) {
        log::Error("ReadNavigationStateJson: malformed navigation state refused: %s",
                   SavedTextExcerpt(serial::PrintJsonCompact(object)));
        return false;
    }
    state = read;
    return true;
}

void WritePresentationStateJson(Json::Value& object, const PresentationState& state) {
    Json::Value& cameraState = object["camera_state"];
    WriteCameraJson(cameraState["camera"], state.camera);
    cameraState["focus"]["object_id"] = state.objectId;
    cameraState["type"] = static_cast<int32_t>(state.type);
    WritePathPositionJson(object["path"], state.path);
}

bool ReadPresentationStateJson(const Json::Value& object, PresentationState& state) {
    PresentationState read = state;
    int32_t type = 0;
    // A non-object yields the shared null value instead, so no member is indexed on a value that
    // is not an object.
    const Json::Value& cameraState = object.isObject() ? object["camera_state"] : Json::Value::nullSingleton();
    const bool ok = object.isObject() && cameraState.isObject() && ReadCameraJson(cameraState["camera"], read.camera) &&
                    IsObjectOrNull(cameraState["focus"]) &&
                    ReadString(cameraState["focus"]["object_id"], read.objectId) &&
                    ReadInt(cameraState["type"], type) && ReadPathPositionJson(object["path"], read.path);
    if (!ok) {
        log::Error("ReadPresentationStateJson: malformed presentation state refused: %s",
                   SavedTextExcerpt(serial::PrintJsonCompact(object)));
        return false;
    }
    // A type outside 0 to 2 is accepted but leaves the caller's previous type in place.
    if (type >= 0 && type <= 2) read.type = static_cast<PresentationStateType>(type);
    state = read;
    return true;
}

}  // namespace talvo::viewer
