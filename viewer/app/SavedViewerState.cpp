/*
 * Saves and restores the viewer's navigation state as JSON wrapped in an envelope of document id,
 * revision and wall-clock time. Save asks the holder to fill the "app" member, stamps the envelope
 * and writes the text through a side file that is then renamed over the old one. Restore reads the
 * file within a size limit and hands its text to Apply. Apply parses it and refuses it for another
 * document or revision, an expired or future timestamp, or a holder with nothing loaded. It then
 * checks the shape of "app" with IsSoundNavigationState before passing it to the holder.
 */
#include "viewer/app/SavedViewerState.h"

#include <json/writer.h>

#include <chrono>
#include <cmath>
#include <utility>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"

namespace talvo::viewer {
namespace {

class SystemWallClock final : public IClock {
public:
    double NowMs() const override {
        using namespace std::chrono;
        // The system clock's time since its epoch as a double count of milliseconds, so fractions
        // of a millisecond are kept: 1.5 s after the epoch reads 1500.0.
        return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
    }
};

// Numeric alone is not enough: a NaN or infinite value is refused too, so camera arithmetic on
// restored values stays finite.
bool IsFiniteNumber(const Json::Value& v) { return v.isNumeric() && std::isfinite(v.asDouble()); }

// Each check accepts a missing member (the reader's defaults apply) and refuses one of another form.
bool CheckPoint(const Json::Value& point, bool positive) {
    if (point.isNull()) return true;
    if (!point.isObject()) return false;
    for (const char* axis : {"x", "y"}) {
        const Json::Value& v = point[axis];
        // A present point must have both axes, since a missing "x" reads as null and is not
        // numeric; for a size, zero or less is refused, so {"x":0,"y":3} fails.
        if (!IsFiniteNumber(v) || (positive && v.asDouble() <= 0.0)) return false;
    }
    return true;
}

bool CheckCamera(const Json::Value& camera) {
    if (camera.isNull()) return true;
    if (!camera.isObject()) return false;
    // The rotation may be absent but, when present, must be a finite number; position and size
    // follow CheckPoint's rules.
    const Json::Value& rotation = camera["rotation"];
    return CheckPoint(camera["position"], false) && CheckPoint(camera["size"], true) &&
           (rotation.isNull() || IsFiniteNumber(rotation));
}

bool CheckPathPosition(const Json::Value& position) {
    if (position.isNull()) return true;
    // Step and action may each be absent but must be integers when present, so 2.5 or "3" fails.
    return position.isObject() && (position["step"].isNull() || position["step"].isInt()) &&
           (position["action"].isNull() || position["action"].isInt());
}

// Takes a pointer to a Json::Value type predicate such as isString, so one helper serves every
// member type; null always passes.
bool CheckType(const Json::Value& v, bool (Json::Value::*is)() const) { return v.isNull() || (v.*is)(); }

}  // namespace

const IClock& WallClock() {
    static const SystemWallClock clock;
    return clock;
}

// Stops at the first offending member and sets `what` to it; `what` is left untouched on success.
// Nested members are checked only as deep as they are present.
bool IsSoundNavigationState(const Json::Value& app, std::string& what) {
    auto fail = [&what](const char* member) {
        what = member;
        return false;
    };
    if (!app.isObject()) return fail("app");
    if (!CheckPathPosition(app["path"])) return fail("path");
    if (!CheckCamera(app["camera"])) return fail("camera");
    if (!CheckType(app["focus_object"], &Json::Value::isString)) return fail("focus_object");
    if (!CheckType(app["viewMode"], &Json::Value::isString)) return fail("viewMode");
    if (!CheckType(app["isWebcamEnabled"], &Json::Value::isBool)) return fail("isWebcamEnabled");

    const Json::Value& presentation = app["presentation_state"];
    // No presentation_state means nothing nested to check, so the top-level checks alone decide.
    if (presentation.isNull()) return true;
    if (!presentation.isObject()) return fail("presentation_state");
    if (!CheckPathPosition(presentation["path"])) return fail("presentation_state.path");
    const Json::Value& cameraState = presentation["camera_state"];
    // An absent camera_state ends the checks with success; the nested path was already checked
    // above.
    if (cameraState.isNull()) return true;
    if (!cameraState.isObject()) return fail("camera_state");
    if (!CheckCamera(cameraState["camera"])) return fail("camera_state.camera");
    if (!CheckType(cameraState["type"], &Json::Value::isInt)) return fail("camera_state.type");
    const Json::Value& focus = cameraState["focus"];
    // A focus, when present, must be an object whose object_id is absent or a string.
    if (!focus.isNull() && (!focus.isObject() || !CheckType(focus["object_id"], &Json::Value::isString))) {
        return fail("camera_state.focus");
    }
    return true;
}

SavedViewerState::SavedViewerState(const ViewerStateSettings& settings, Path file, const IClock& wallClock)
    : settings_(settings), file_(std::move(file)), wallClock_(&wallClock) {}

void SavedViewerState::Save(IViewerStateHolder& holder, const std::string& oid, const std::string& xmlRevision) const {
    Json::Value root(Json::objectValue);
    // operator[] creates "app" as null before the holder fills it, so a holder with nothing loaded
    // leaves "app": null in the file.
    holder.SaveState(root["app"]);
    root["oid"] = oid;
    root["xml_revision"] = xmlRevision;
    // Stamped from the injected clock, the same one Apply measures the age against.
    root["timestamp"] = wallClock_->NowMs();
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), root);
    // Written beside it and renamed over it: a run killed while saving leaves the last state whole.
    FileSystem& fs = FileSystem::Get();
    // Same root, with ".new" appended to the whole path: "state.json" becomes "state.json.new".
    const Path written(file_.GetRoot(), file_.GetString() + ".new");
    const int32_t size = fs.WriteFile(written, text.data(), static_cast<int32_t>(text.size()));
    // A short write counts as a failure just like a failed rename, and both leave the old file in
    // place.
    if (size != static_cast<int32_t>(text.size()) || !fs.MoveFile(written, file_)) {
        log::Error("ViewerAppImpl::SaveState: where you stood was not kept: %s could not be written (is the disk "
                   "full?); the last saved state stays",
                   fs.ToNativePath(file_));
        // The partial side file is removed; the delete's result is discarded.
        static_cast<void>(fs.DeleteFile(written));
    }
}

bool SavedViewerState::Restore(IViewerStateHolder& holder, const std::string& oid,
                               const std::string& xmlRevision) const {
    FileSystem& fs = FileSystem::Get();
    const int64_t fileSize = fs.GetFileSize(file_);
    // A negative size is taken as no file: nothing is restored and nothing is logged.
    if (fileSize < 0) return false;
    // kMaxFileBytes is 1 << 20, that is 1048576 bytes.
    if (fileSize > kMaxFileBytes) {
        log::Warn("SavedViewerState::Restore: state.json is too large (%s bytes)", fileSize);
        return false;
    }
    int32_t size = 0;
    auto data = fs.ReadFile(file_, size);
    if (data == nullptr || size < 0) return false;
    // The file stays until the next save replaces it: a run that ends without saving (killed,
    // crashed) must not lose where the user stood.
    return Apply(std::string_view(reinterpret_cast<const char*>(data.get()), static_cast<size_t>(size)), holder, oid,
                 xmlRevision);
}

bool SavedViewerState::Apply(std::string_view text, IViewerStateHolder& holder, const std::string& oid,
                             const std::string& xmlRevision) const {
    Json::Value root;
    std::string error;
    // Comments in the file are accepted; any other syntax error, or a root that is not an object,
    // refuses it.
    if (!serial::ParseJsonStrict(text, root, error, serial::JsonComments::Allowed) || !root.isObject()) {
        log::Warn("ViewerAppImpl::RestoreState: could not parse state.json");
        return false;
    }
    // Another document, another revision, or a state saved with nothing open: not ours to apply.
    const Json::Value& storedOid = root["oid"];
    // An empty stored oid is refused even when the current oid is empty too, so a state saved with
    // nothing open never matches.
    if (!storedOid.isString() || storedOid.asString().empty() || storedOid.asString() != oid) return false;
    const Json::Value& storedRevision = root["xml_revision"];
    if (!storedRevision.isString() || storedRevision.asString() != xmlRevision) return false;

    if (settings_.stateExpires) {
        const Json::Value& timestamp = root["timestamp"];
        if (!IsFiniteNumber(timestamp)) {
            log::Warn("SavedViewerState::Apply: state.json has no usable timestamp");
            return false;
        }
        // Saved at 1000 and now 61000 gives 60000 ms; with an expiry of 30000 ms the state is
        // refused.
        const double elapsed = wallClock_->NowMs() - timestamp.asDouble();
        // A time after now was not written by a save on this computer's clock.
        if (elapsed < 0.0 || elapsed > settings_.stateExpireTimeMs) return false;
    }
    // Asked only after the envelope passed, so a stale or foreign file never reaches the holder.
    if (!holder.CanRestoreState()) return false;

    std::string what;
    if (!IsSoundNavigationState(root["app"], what)) {
        log::Warn("SavedViewerState::Apply: state.json holds an unusable \"%s\"", what);
        return false;
    }
    // The whole "app" member is handed over; it passed every check above.
    holder.RestoreState(root["app"]);
    return true;
}

}  // namespace talvo::viewer
