/*
 * Tests the JSON reading and writing of saved presentation and navigation states. The tests check
 * the exact written layout, round trips through text, and lenient defaults. They also cover view
 * mode names and their logging, refusal of malformed input with the target record left untouched,
 * and excerpts that bound the log. Further tests check whether a camera is within reach of the
 * document bounds. A final sweep puts every value of an external JSON conformance folder into each
 * member of a good state, checking that reading never throws and that any accepted camera can be
 * shown.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "foundation/serial/JsonText.h"
#include "foundation/testing/OutsideTestData.h"
#include "viewer/navigation/NavigationStateJson.h"

namespace talvo::viewer {
namespace {

using log::LogLevel;

// Strict parse; a failure fails the test but still returns the (possibly empty) value so the
// caller can go on.
Json::Value Parsed(const std::string& text) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(serial::ParseJsonStrict(text, value, error)) << error << ": " << text;
    return value;
}

// A fixed focused state; the expected text below shows path {3, 1} saved as step 3, action 1 and
// FocusObject saved as type 1.
PresentationState SomePresentationState() {
    return {.path = {3, 1},
            .type = PresentationStateType::FocusObject,
            .camera = Camera({10.5, -4}, 90.0f, {160, 90}),
            .objectId = "frame 7"};
}

TEST(NavigationStateJsonTest, PresentationStateRoundTripsInItsSavedLayout) {
    Json::Value saved;
    WritePresentationStateJson(saved["presentation_state"], SomePresentationState());
    // The expected text lists members in key order and writes whole numbers such as -4 as -4.0.
    EXPECT_EQ(serial::PrintJsonCompact(saved),
              R"({"presentation_state":{"camera_state":{"camera":{"position":{"x":10.5,"y":-4.0},"rotation":90.0,)"
              R"("size":{"x":160.0,"y":90.0}},"focus":{"object_id":"frame 7"},"type":1},"path":{"action":1,"step":3}}})");
    PresentationState read;
    // Reads back from printed and re-parsed text rather than the in-memory value, so the text form
    // itself must round-trip.
    ASSERT_TRUE(ReadPresentationStateJson(Parsed(serial::PrintJsonCompact(saved))["presentation_state"], read));
    EXPECT_EQ(read, SomePresentationState());

    // A type outside 0..2 keeps the default quietly; a rotation comes back into [0, 360).
    log::LogCapture capture;
    PresentationState other;
    // The path has no action member, there is no focus and no position, and the type is out of
    // range; every gap is filled by a default rather than a refusal.
    ASSERT_TRUE(ReadPresentationStateJson(
        Parsed(R"({"camera_state":{"camera":{"rotation":-90,"size":{"x":4,"y":3}},"type":7},"path":{"step":2}})"), other));
    EXPECT_EQ(other.type, PresentationStateType::FreeCamera);
    EXPECT_EQ(other.camera.GetRotation(), 270.0f);
    EXPECT_EQ(other.path, (PathPosition{2, 0})) << "a missing member reads as 0";
    EXPECT_EQ(other.objectId, "");
    // These lenient fallbacks log nothing at all, unlike the refusals tested further down.
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(NavigationStateJsonTest, NavigationStateRoundTripsEachFocus) {
    // One state focused by object id and one focused by camera, so both focus alternatives are
    // written and read.
    const NavigationState states[] = {
        {.path = {1, 2}, .focus = std::string("obj-1"), .viewMode = 1, .isWebcamEnabled = true},
        {.path = {0, 0}, .focus = Camera({1, 2}, 45.0f, {30, 20}), .viewMode = 5},
    };
    for (const NavigationState& state : states) {
        Json::Value object;
        WriteNavigationStateJson(object, state);
        NavigationState read;
        ASSERT_TRUE(ReadNavigationStateJson(Parsed(serial::PrintJsonCompact(object)), read)) << serial::PrintJsonCompact(object);
        EXPECT_EQ(read, state);
        EXPECT_EQ(read.viewMode, state.viewMode);
        EXPECT_EQ(read.isWebcamEnabled, state.isWebcamEnabled);
    }
    Json::Value withId;
    WriteNavigationStateJson(withId, states[0]);
    // View mode 1 is saved by name as "presenterAndContent", and path {1, 2} is saved as step 1,
    // action 2.
    EXPECT_EQ(serial::PrintJsonCompact(withId),
              R"({"focus_object":"obj-1","isWebcamEnabled":true,"path":{"action":2,"step":1},"viewMode":"presenterAndContent"})");

    // The object id wins: the camera is not consulted, even a broken one.
    withId["camera"] = "not a camera";
    NavigationState read;
    ASSERT_TRUE(ReadNavigationStateJson(withId, read));
    // The id is still read as the focus even though the camera member is now a string.
    EXPECT_EQ(read.focus, (std::variant<std::monostate, std::string, Camera>(std::string("obj-1"))));
}

TEST(NavigationStateJsonTest, ViewModesWithoutAStoredNameAreLogged) {
    log::LogCapture capture;
    Json::Value object;
    // View mode 3 has no stored name: it is written as an empty string and logged under the name
    // "Immersive".
    WriteNavigationStateJson(object, {.focus = std::string("x"), .viewMode = 3});
    EXPECT_EQ(object["viewMode"], Json::Value(""));
    // A mode with no name at all (42) is also written and logged, with an empty name in the
    // message.
    WriteViewModeJson(object["viewMode"], 42);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"NavigationState serialization: invalid viewMode: Immersive",
                                        "NavigationState serialization: invalid viewMode: "}));

    capture.Clear();
    // Names match exactly, so a differently cased name, an empty name or "Immersive" keeps the
    // preset mode 4 and logs one error. The read still returns true in every case.
    const struct {
        const char* stored;
        int32_t mode;
        bool logged;
    } cases[] = {{"presenterAndContent", 1, false}, {"screenShareOnly", 5, false}, {"PresenterAndContent", 4, true},
                 {"", 4, true}, {"Immersive", 4, true}};
    for (const auto& c : cases) {
        capture.Clear();
        // Preset so an unknown name is seen leaving the value unchanged.
        int32_t mode = 4;
        ASSERT_TRUE(ReadViewModeJson(Json::Value(c.stored), mode)) << c.stored;
        EXPECT_EQ(mode, c.mode) << c.stored;
        EXPECT_EQ(capture.Messages(LogLevel::Error).size(), c.logged ? 1u : 0u) << c.stored;
    }
    // The read side logs with its own wording ("invalid viewMode serialization"), unlike the
    // write-side messages above.
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "NavigationState serialization: invalid viewMode serialization: Immersive"));
}

// Saved states come from a file: a wrong type anywhere, or a camera that could not be shown, is
// refused with an error and leaves the record as it was.
TEST(NavigationStateJsonTest, MalformedStatesAreRefused) {
    // Each text breaks one rule. Some have the wrong top-level type, or a path with no
    // camera_state. Others have a zero or negative size, a position missing y, numbers given as
    // strings or arrays, or a rotation of 1e300. The rest have a non-object camera or focus, a
    // fractional type, an object_id that is a number, a step of 2^32 (past 32 bits), or a path or
    // camera_state that is not an object.
    const char* presentationCases[] = {
        R"([])",
        R"(null)",
        R"({"path":{"step":1}})",
        R"({"camera_state":{"camera":{"size":{"x":0,"y":0}}}})",
        R"({"camera_state":{"camera":{"size":{"x":-4,"y":3}}}})",
        R"({"camera_state":{"camera":{"position":{"x":1}}}})",
        R"({"camera_state":{"camera":{"size":{"x":"4","y":3}}}})",
        R"({"camera_state":{"camera":{"rotation":1e300,"size":{"x":4,"y":3}}}})",
        R"({"camera_state":{"camera":{"size":[4,3]}}})",
        R"({"camera_state":{"camera":"wide","type":0}})",
        R"({"camera_state":{"camera":{"size":{"x":4,"y":3}},"type":"1"}})",
        R"({"camera_state":{"camera":{"size":{"x":4,"y":3}},"type":1.5}})",
        R"({"camera_state":{"camera":{"size":{"x":4,"y":3}},"focus":["a"]}})",
        R"({"camera_state":{"camera":{"size":{"x":4,"y":3}},"focus":{"object_id":7}}})",
        R"({"camera_state":{"camera":{"size":{"x":4,"y":3}}},"path":{"step":"2"}})",
        R"({"camera_state":{"camera":{"size":{"x":4,"y":3}}},"path":{"step":4294967296}})",
        R"({"camera_state":{"camera":{"size":{"x":4,"y":3}}},"path":7})",
        R"({"camera_state":7})",
    };
    // A lenient reader may hand over numbers no JSON text holds.
    std::vector<Json::Value> values;
    for (const char* text : presentationCases) values.push_back(Parsed(text));
    // Each non-finite value goes into the height of an otherwise good state, so that value alone
    // is what must cause the refusal.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        Json::Value& size = values.emplace_back(Parsed(R"({"camera_state":{"camera":{"size":{"x":4,"y":3}}}})"));
        size["camera_state"]["camera"]["size"]["y"] = bad;
    }
    for (const Json::Value& value : values) {
        const std::string text = serial::PrintJsonCompact(value);
        log::LogCapture capture;
        // Seeded with the sample so the test can prove a refused read leaves every member as it
        // was.
        PresentationState state = SomePresentationState();
        EXPECT_FALSE(ReadPresentationStateJson(value, state)) << text;
        EXPECT_EQ(state, SomePresentationState()) << text;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "ReadPresentationStateJson: malformed presentation state refused: "))
            << text;
    }

    // Cases in order: no focus at all, a camera of zero width, a numeric focus id, a view mode
    // given as a number instead of a name, a string for the webcam flag, an array path, and a bare
    // string instead of an object.
    const char* navigationCases[] = {
        R"({"path":{"step":1}})",
        R"({"camera":{"size":{"x":0,"y":5}}})",
        R"({"focus_object":5})",
        R"({"focus_object":"a","viewMode":1})",
        R"({"focus_object":"a","isWebcamEnabled":"yes"})",
        R"({"focus_object":"a","path":[1,2]})",
        R"("state")",
    };
    for (const char* text : navigationCases) {
        log::LogCapture capture;
        // Seeded with non-default values; a refusal must leave the path and view mode as they
        // were.
        NavigationState state{.path = {4, 4}, .focus = std::string("kept"), .viewMode = 2};
        EXPECT_FALSE(ReadNavigationStateJson(Parsed(text), state)) << text;
        EXPECT_EQ(state.path, (PathPosition{4, 4})) << text;
        EXPECT_EQ(state.viewMode, 2) << text;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "ReadNavigationStateJson: malformed navigation state refused: "))
            << text;
    }
}

// A damaged or forged state may be as large as the file allows: what the log shows of it is bounded.
TEST(NavigationStateJsonTest, RefusedStatesAreLoggedAsAnExcerpt) {
    Json::Value huge(Json::objectValue);
    huge["camera_state"] = 7;
    // One mebibyte (1 << 20 bytes) of padding, far more than a log line should carry.
    huge["padding"] = std::string(1 << 20, 'x');
    log::LogCapture capture;
    PresentationState state;
    // Refused because camera_state is not an object; the padding only makes the logged text large.
    EXPECT_FALSE(ReadPresentationStateJson(huge, state));
    NavigationState navigation;
    Json::Value badMode(Json::objectValue);
    badMode["focus_object"] = "a";
    badMode["viewMode"] = std::string(1 << 20, 'm');
    // A long view mode name is unknown, so it keeps the default and logs, and the read still
    // succeeds.
    EXPECT_TRUE(ReadNavigationStateJson(badMode, navigation));
    const std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    // Exactly one error per record: the refusal above and the unknown view mode.
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& line : errors) {
        // Each logged line stays under 400 characters and ends its excerpt with a byte count
        // instead of the whole text.
        EXPECT_LT(line.size(), 400u);
        EXPECT_NE(line.find("bytes)"), std::string::npos) << line.substr(0, 400);
    }

    // The cut never splits a character, and short text is shown whole.
    const std::string accented = std::string(kSavedTextExcerptBytes - 1, 'a') + "\xC3\xA9" + std::string(50, 'b');
    EXPECT_EQ(SavedTextExcerpt(accented), std::string(kSavedTextExcerptBytes - 1, 'a') + "... (251 bytes)");
    EXPECT_EQ(SavedTextExcerpt("short"), "short");
}

TEST(NavigationStateJsonTest, CamerasFarOutsideTheDocumentAreOutOfReach) {
    // A document 1000 wide and 600 high, centred on the origin.
    const TBounds2D<double> document(glm::dvec2(-500.0, -300.0), glm::dvec2(500.0, 300.0));
    const struct {
        const char* label;
        Camera camera;
        bool accepted;
    } cases[] = {
        {"the overview", Camera({0.0, 0.0}, 0.0f, {1000.0, 600.0}), true},
        {"zoomed far in", Camera({10.0, 10.0}, 45.0f, {0.0005, 0.0003}), true},
        {"well off to the side", Camera({90000.0, -90000.0}, 0.0f, {1000.0, 600.0}), true},
        {"zoomed far out", Camera({0.0, 0.0}, 0.0f, {9e4, 5e4}), true},
        {"zoomed out past a hundred extents", Camera({0.0, 0.0}, 0.0f, {2e5, 1e5}), false},
        {"a forged centre", Camera({1e300, 0.0}, 0.0f, {1000.0, 600.0}), false},
        {"a centre past a hundred extents", Camera({0.0, -101000.0}, 0.0f, {1000.0, 600.0}), false},
        {"a forged size", Camera({0.0, 0.0}, 0.0f, {1e300, 1e300}), false},
        {"a vanishing size", Camera({0.0, 0.0}, 0.0f, {1e-9, 1e-9}), false},
        {"no size", Camera({0.0, 0.0}, 0.0f, {0.0, 0.0}), false},
        {"not finite", Camera({std::numeric_limits<double>::infinity(), 0.0}, 0.0f, {1.0, 1.0}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsCameraWithinReach(c.camera, document), c.accepted) << c.label;
    // An empty document still leaves room around its origin.
    EXPECT_TRUE(IsCameraWithinReach(Camera({3.0, 4.0}, 0.0f, {16.0, 9.0}), TBounds2D<double>()));
    EXPECT_FALSE(IsCameraWithinReach(Camera({1e6, 0.0}, 0.0f, {16.0, 9.0}), TBounds2D<double>()));
}

// Every value of the JSON conformance cases, put in place of each member of a good saved state,
// reads without throwing, and whatever is accepted holds a camera that can be shown.
TEST(NavigationStateJsonTest, OutsideJsonValuesInEveryMember) {
    // The conformance cases live outside the repository; the next line stops the test when the
    // folder is not present.
    const std::filesystem::path folder = talvo::test::OutsideTestData("json-parsing");
    TALVO_REQUIRE_OUTSIDE_DATA(folder);

    Json::Value goodPresentation;
    WritePresentationStateJson(goodPresentation, SomePresentationState());
    Json::Value goodNavigation;
    WriteNavigationStateJson(goodNavigation, {.focus = Camera({1, 2}, 0.0f, {3, 4})});
    // The members of a state, as paths of keys.
    using KeyPath = std::vector<std::string>;
    // Recursively lists the key path of every member, descending only into objects; arrays and
    // scalars are leaves.
    std::function<void(const Json::Value&, KeyPath, std::vector<KeyPath>&)> collect =
        [&](const Json::Value& v, KeyPath at, std::vector<KeyPath>& out) {
            // The empty path at the root is listed too, so the whole state is also replaced by
            // each value.
            out.push_back(at);
            if (!v.isObject()) return;
            for (const std::string& name : v.getMemberNames()) {
                KeyPath next = at;
                next.push_back(name);
                collect(v[name], next, out);
            }
        };
    std::vector<KeyPath> presentationMembers;
    std::vector<KeyPath> navigationMembers;
    collect(goodPresentation, {}, presentationMembers);
    collect(goodNavigation, {}, navigationMembers);
    // Works on a copy of the good state, follows the keys to the member and overwrites it; an
    // empty path replaces the whole state.
    const auto replaced = [](Json::Value state, const KeyPath& at, const Json::Value& value) {
        Json::Value* slot = &state;
        for (const std::string& key : at) slot = &(*slot)[key];
        *slot = value;
        return state;
    };
    // A shown camera needs a finite, positive width and height.
    const auto usable = [](const Camera& c) { return std::isfinite(c.sx) && c.sx > 0.0 && std::isfinite(c.sy) && c.sy > 0.0; };

    int values = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Json::Value value;
        std::string error;
        // Files the strict parser rejects are skipped, because only values that really parse can
        // reach a reader.
        if (!serial::ParseJsonStrict(text, value, error)) continue;
        ++values;
        SCOPED_TRACE(entry.path().filename().string());
        // Catches the many refusal errors so they do not flood the test output.
        log::LogCapture capture;
        for (const KeyPath& at : presentationMembers) {
            PresentationState state;
            EXPECT_NO_THROW({
                if (ReadPresentationStateJson(replaced(goodPresentation, at, value), state)) {
                    EXPECT_TRUE(usable(state.camera));
                }
            });
        }
        for (const KeyPath& at : navigationMembers) {
            NavigationState state;
            EXPECT_NO_THROW({
                if (ReadNavigationStateJson(replaced(goodNavigation, at, value), state)) {
                    if (const auto* camera = std::get_if<Camera>(&state.focus)) {
                        EXPECT_TRUE(usable(*camera));
                    }
                }
            });
        }
    }
    // Guards against a nearly empty or wrong folder, which would let the sweep pass while testing
    // almost nothing.
    EXPECT_GT(values, 50);
}

}  // namespace
}  // namespace talvo::viewer
