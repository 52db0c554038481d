/*
 * Tests SavedViewerState, which writes a holder's state to a JSON file together with a document
 * id, a revision and a wall-clock timestamp. It gives the state back only when the id and revision
 * match, the file reads and checks out, the age is in range when expiry is on, and the holder can
 * restore. FakeHolder stands in for the viewer, and ManualClock fixes the current time. WriteState
 * builds files by hand so each refusal path can be reached. Every test also checks that a restore,
 * accepted or refused, leaves the file in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <json/writer.h>

#include "foundation/clock/ManualClock.h"
#include "foundation/log/LogCapture.h"
#include "foundation/serial/JsonText.h"
#include "foundation/testing/TempFolder.h"
#include "viewer/app/SavedViewerState.h"

namespace talvo::viewer {
namespace {

// SaveState fills app only while loaded, so an unloaded holder leaves it null. RestoreState keeps
// the last value it got and counts the calls.
class FakeHolder final : public IViewerStateHolder {
public:
    void SaveState(Json::Value& app) override {
        // When loaded is false, app is left as the caller passed it.
        if (loaded) app = state;
    }
    bool CanRestoreState() const override { return loaded; }
    void RestoreState(const Json::Value& app) override {
        restored = app;
        ++restores;
    }

    bool loaded = true;
    Json::Value state;
    Json::Value restored;
    int restores = 0;
};

// Fails the test on text that does not parse, and still returns whatever was read, possibly null.
Json::Value ParsedJson(const std::string& text) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(serial::ParseJsonStrict(text, value, error)) << error;
    return value;
}

// A kesto state and a moren one, as their navigation systems write them.
const char* const kKestoState = R"({"path": {"step": 2, "action": 1},
    "camera": {"position": {"x": -40.5, "y": 12}, "rotation": 270, "size": {"x": 800, "y": 450}},
    "viewMode": "contentOnly", "isWebcamEnabled": false})";
// The moren state nests its path and camera under presentation_state and camera_state. This is the
// shape its refusal cases below aim at.
const char* const kMorenState = R"({"presentation_state": {"path": {"step": 1, "action": 0},
    "camera_state": {"camera": {"position": {"x": 1, "y": 2}, "rotation": 0, "size": {"x": 3, "y": 4}},
                     "focus": {"object_id": "f1"}, "type": 1}, "sound_position": 12.5}})";

class SavedViewerStateTest : public ::testing::Test {
protected:
    // A new SavedViewerState over the same file and clock on each call, so nothing carries over in
    // memory between a save and a restore. Expiry is off unless asked for.
    SavedViewerState State(bool expires = false) {
        return SavedViewerState(ViewerStateSettings{.stateExpires = expires}, file, clock);
    }
    bool FileExists() const { return std::filesystem::exists(temp.File("state.json")); }
    // The file a save of `app` at time `timestamp` for document "d1" revision "r1" writes, changed by `edit`.
    void WriteState(const std::string& app, double timestamp, const std::function<void(Json::Value&)>& edit = {}) {
        Json::Value root(Json::objectValue);
        root["app"] = ParsedJson(app);
        root["oid"] = "d1";
        root["xml_revision"] = "r1";
        root["timestamp"] = timestamp;
        // The edit runs after the standard fields are set, so it can overwrite them or remove
        // them.
        if (edit) edit(root);
        temp.WriteFile("state.json", Json::writeString(Json::StreamWriterBuilder(), root));
    }

    test::TempFolder temp;
    Path file{Root::None, temp.File("state.json")};
    // The clock starts at 1.7e12 ms and never advances, so a save is stamped with exactly that
    // value.
    ManualClock clock{1.7e12};
    FakeHolder holder;
};

// The file stays after a restore: a run killed before its next save must not lose the position.
TEST_F(SavedViewerStateTest, ASavedStateComesBackForTheSameDocumentUntilTheNextSave) {
    for (const char* app : {kKestoState, kMorenState}) {
        holder.state = ParsedJson(app);
        State().Save(holder, "d1", "r1");
        const Json::Value written = ParsedJson(temp.ReadFile("state.json"));
        EXPECT_EQ(written["oid"], "d1");
        EXPECT_EQ(written["xml_revision"], "r1");
        EXPECT_EQ(written["timestamp"].asDouble(), 1.7e12) << "wall-clock time";

        holder.restores = 0;
        // Expiry is on, and this succeeds because the clock has not moved: the state is 0 ms old.
        EXPECT_TRUE(State(true).Restore(holder, "d1", "r1"));
        EXPECT_EQ(holder.restored, holder.state);
        EXPECT_TRUE(FileExists()) << "kept until a new state replaces it";
        // The second restore finds the same file and succeeds again, which brings restores to 2.
        EXPECT_TRUE(State(true).Restore(holder, "d1", "r1"));
        EXPECT_EQ(holder.restores, 2);
        EXPECT_FALSE(std::filesystem::exists(temp.File("state.json.new"))) << "the new file was renamed over it";
    }
}

TEST_F(SavedViewerStateTest, AStateSavedWithNothingOpenIsNeverApplied) {
    holder.loaded = false;
    // Nothing is open: empty id and revision, and no app written.
    State().Save(holder, "", "");
    const Json::Value written = ParsedJson(temp.ReadFile("state.json"));
    EXPECT_TRUE(written["app"].isNull());
    EXPECT_EQ(written["oid"], "");
    holder.loaded = true;
    // The empty ids match what was saved, and the restore is still refused.
    EXPECT_FALSE(State().Restore(holder, "", ""));
    EXPECT_TRUE(FileExists());
}

TEST_F(SavedViewerStateTest, AgeCountsOnlyWhenStatesExpire) {
    struct Case {
        double savedAgoMs;
        bool expires;
        bool applied;
    };
    // The limit traced from these cases: 20000 ms old is applied and 20001 is refused, so states
    // up to 20 s are accepted. A stamp 5 ms in the future is refused. With expiry off, a day-old
    // state is applied.
    const Case cases[] = {
        {20000.0, true, true},
        {20001.0, true, false},
        {-5.0, true, false},  // a time after now: not from a save on this clock
        {86400000.0, false, true},
    };
    for (const Case& c : cases) {
        // The stamp is set relative to the fixed clock, so each case's age is exact.
        WriteState(kKestoState, clock.NowMs() - c.savedAgoMs);
        EXPECT_EQ(State(c.expires).Restore(holder, "d1", "r1"), c.applied) << c.savedAgoMs;
        EXPECT_TRUE(FileExists()) << c.savedAgoMs;
    }
}

// A refused file is left where it is and nothing reaches the navigation.
TEST_F(SavedViewerStateTest, FilesOfAnotherDocumentOrWithUnsoundValuesAreRefused) {
    using Edit = std::function<void(Json::Value&)>;
    struct Case {
        const char* name;
        const char* app;
        Edit edit;
        bool warned;
    };
    // The last column tells which refusals warn. A different document or revision, a revision
    // stored as a number and a missing oid are refused silently. Badly typed or out-of-range
    // values inside the file are refused with a warning.
    const Case cases[] = {
        {"another document", kKestoState, [](Json::Value& r) { r["oid"] = "d2"; }, false},
        {"another revision", kKestoState, [](Json::Value& r) { r["xml_revision"] = "r2"; }, false},
        {"revision as a number", kKestoState, [](Json::Value& r) { r["xml_revision"] = 1; }, false},
        {"no oid", kKestoState, [](Json::Value& r) { r.removeMember("oid"); }, false},
        {"timestamp as text", kKestoState, [](Json::Value& r) { r["timestamp"] = "now"; }, true},
        {"app not an object", "[1, 2]", {}, true},
        {"step as text", R"({"path": {"step": "2", "action": 0}})", {}, true},
        {"fractional action", R"({"path": {"step": 2, "action": 0.5}})", {}, true},
        {"camera of size zero", R"({"camera": {"position": {"x": 0, "y": 0}, "size": {"x": 0, "y": 1}}})", {}, true},
        {"negative camera size", R"({"camera": {"size": {"x": -800, "y": 450}}})", {}, true},
        {"rotation as text", R"({"camera": {"rotation": "90"}})", {}, true},
        {"view mode as a number", R"({"viewMode": 3})", {}, true},
        {"webcam flag as a number", R"({"isWebcamEnabled": 1})", {}, true},
        {"moren camera unsound",
         R"({"presentation_state": {"camera_state": {"camera": {"size": {"x": 1, "y": 0}}}}})", {}, true},
        {"moren focus id as a number",
         R"({"presentation_state": {"camera_state": {"focus": {"object_id": 7}}}})", {}, true},
        {"moren type as text", R"({"presentation_state": {"camera_state": {"type": "1"}}})", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteState(c.app, clock.NowMs(), c.edit);
        log::LogCapture capture;
        EXPECT_FALSE(State(true).Restore(holder, "d1", "r1"));
        EXPECT_TRUE(FileExists());
        EXPECT_EQ(holder.restores, 0);
        // Only whether any warning was logged is compared, not its text.
        EXPECT_EQ(!capture.Messages(log::LogLevel::Warn).empty(), c.warned);
    }
}

TEST_F(SavedViewerStateTest, UnreadableFilesAndMissingNavigationStopTheRestore) {
    log::LogCapture capture;
    // A missing file ends the restore without logging anything.
    EXPECT_FALSE(State().Restore(holder, "d1", "r1")) << "no file: silent";
    EXPECT_TRUE(capture.Messages().empty());

    temp.WriteFile("state.json", "{\"oid\": ");
    EXPECT_FALSE(State().Restore(holder, "d1", "r1"));
    // A file cut off partway does not parse and gives exactly one warning, with this text.
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              std::vector<std::string>{"ViewerAppImpl::RestoreState: could not parse state.json"});

    // Written by hand: no JSON writer gives a number out of range.
    temp.WriteFile("state.json", R"({"oid": "d1", "xml_revision": "r1", "timestamp": 0,
                                     "app": {"camera": {"position": {"x": 1e400, "y": 0}}}})");
    // 1e400 does not fit in a double; the restore refuses and the holder gets nothing.
    EXPECT_FALSE(State().Restore(holder, "d1", "r1"));
    EXPECT_EQ(holder.restores, 0);

    // One byte over kMaxFileBytes is refused on size alone, even though the content is only
    // spaces.
    temp.WriteFile("state.json", std::string(SavedViewerState::kMaxFileBytes + 1, ' '));
    EXPECT_FALSE(State().Restore(holder, "d1", "r1")) << "too large to read";

    WriteState(kKestoState, clock.NowMs());
    // A well-formed, matching file is still refused when the holder cannot restore, and it stays
    // for a later run.
    holder.loaded = false;
    EXPECT_FALSE(State().Restore(holder, "d1", "r1"));
    EXPECT_TRUE(FileExists());
    EXPECT_EQ(holder.restores, 0);
}

// A state that cannot be kept (a full disk) is an error naming the file: where the user stood is lost.
TEST_F(SavedViewerStateTest, AFailedWriteIsAnErrorNamingTheFile) {
    // A plain file named blocked sits where the state file's folder would be, so writing the state
    // file cannot succeed.
    temp.WriteFile("blocked", "a file where a folder should be");
    SavedViewerState state(ViewerStateSettings{}, Path(Root::None, temp.File("blocked/state.json")), clock);
    log::LogCapture capture;
    state.Save(holder, "d1", "r1");
    const std::vector<std::string> errors = capture.Messages(log::LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    // The error is the last message logged and contains the full path of the file.
    EXPECT_EQ(errors.back(), "ViewerAppImpl::SaveState: where you stood was not kept: " + temp.File("blocked/state.json") +
                                 " could not be written (is the disk full?); the last saved state stays");
}

}  // namespace
}  // namespace talvo::viewer
