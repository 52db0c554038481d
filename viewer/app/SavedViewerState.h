#pragma once
// Where the user stands in the open presentation, kept in "state.json" so that a later start on the
// same document revision can put them back. The navigation system decides what the "app" member
// holds; this file owns the envelope (document id, revision, time of saving) and the rules for when
// a saved state may be applied. The file may have been placed beside a document by anyone, so every
// value read is checked before anything is applied.

#include <json/value.h>

#include <string>
#include <string_view>

#include "foundation/clock/Clock.h"
#include "foundation/path/Path.h"
#include "viewer/app/ViewerSettings.h"

namespace talvo::viewer {

// What the saved state is taken from and given back to (the viewer).
class IViewerStateHolder {
public:
    virtual ~IViewerStateHolder() = default;
    // Writes the navigation state into `app`; leaves it untouched when nothing is loaded.
    virtual void SaveState(Json::Value& app) = 0;
    // A presentation with navigation is loaded.
    virtual bool CanRestoreState() const = 0;
    virtual void RestoreState(const Json::Value& app) = 0;
};

// Wall-clock milliseconds since 1970: unlike the engine's monotonic clock it keeps counting across
// restarts of the computer, so an age computed from a stored time means something.
const IClock& WallClock();

class SavedViewerState {
public:
    // The state file: "state.json" in the default root.
    static Path DefaultFile() { return Path(Root::Default, "state.json"); }
    // Larger files are not read.
    static constexpr int64_t kMaxFileBytes = int64_t{1} << 20;

    explicit SavedViewerState(const ViewerStateSettings& settings, Path file = DefaultFile(),
                              const IClock& wallClock = WallClock());

    // Replaces the file at once (a new file renamed over it); a failed write is logged and the file
    // before stays.
    void Save(IViewerStateHolder& holder, const std::string& oid, const std::string& xmlRevision) const;
    // Applies the file when it belongs to this document and revision, is young enough and holds
    // sound values; true when it was applied. The file stays either way, until the next save.
    bool Restore(IViewerStateHolder& holder, const std::string& oid, const std::string& xmlRevision) const;

    // The checks and the restore of Restore on a state file's text; true when it was applied.
    bool Apply(std::string_view text, IViewerStateHolder& holder, const std::string& oid,
               const std::string& xmlRevision) const;

    const Path& GetFile() const { return file_; }

private:
    ViewerStateSettings settings_;
    Path file_;
    const IClock* wallClock_;
};

// The checks of a stored navigation state: every member that is there has the JSON type its writer
// gives it, path positions are integers and cameras have finite numbers and a positive size.
// `what` names the first offending member.
bool IsSoundNavigationState(const Json::Value& app, std::string& what);

}  // namespace talvo::viewer
