/*
 * Tests EngineConfig, a JSON store read through typed getters. Values come from LoadString,
 * LoadFile or the setters. A getter returns an empty optional when the member is missing or of
 * another type, and the out-parameter forms return false and leave their target as it was. Merge
 * replaces top-level members whole. Failed loads log an error and keep the previous contents.
 */
#include "foundation/config/EngineConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

// The whole dotted string is one member name, not a path.
constexpr const char* kWorkers = "core.engine.job_system.number_of_workers";

// Loads one member "k" with the given JSON value.
EngineConfig With(const std::string& json) {
    // Wraps the JSON value as member "k" and fails the test if loading fails.
    EngineConfig config;
    EXPECT_TRUE(config.LoadString("{\"k\": " + json + "}")) << json;
    return config;
}

TEST(EngineConfig, EmptyStoreAnswersNothing) {
    EngineConfig config;
    EXPECT_FALSE(config.GetBool("k"));
    EXPECT_FALSE(config.GetInt("k"));
    EXPECT_FALSE(config.GetDouble("k"));
    EXPECT_FALSE(config.GetVec2("k"));
    EXPECT_FALSE(config.GetString("k"));
    EXPECT_FALSE(config.GetIntMap("k"));
    EXPECT_FALSE(config.GetStringMap("k"));
}

// Per case: 2.0 reads as int 2, while 3000000000 exceeds int32_t and reads only as a double.
// Strings, bools, null, arrays and objects are never converted to another type.
TEST(EngineConfig, TypedGettersAcceptOnlyTheirType) {
    struct Case {
        const char* json;
        std::optional<int32_t> integer;
        std::optional<double> number;
        std::optional<bool> boolean;
        std::optional<std::string> text;
    } cases[] = {
        {"2", 2, 2.0, {}, {}},
        {"2.0", 2, 2.0, {}, {}},
        {"-7", -7, -7.0, {}, {}},
        {"2.5", {}, 2.5, {}, {}},
        {"\"2\"", {}, {}, {}, "2"},
        {"true", {}, {}, true, {}},
        {"null", {}, {}, {}, {}},
        {"3000000000", {}, 3e9, {}, {}},
        {"[1]", {}, {}, {}, {}},
        {"{}", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const EngineConfig config = With(c.json);
        EXPECT_EQ(config.GetInt("k"), c.integer) << c.json;
        EXPECT_EQ(config.GetDouble("k"), c.number) << c.json;
        EXPECT_EQ(config.GetBool("k"), c.boolean) << c.json;
        EXPECT_EQ(config.GetString("k"), c.text) << c.json;
    }
    EXPECT_EQ(With("0.25").GetFloat("k"), 0.25f);
}

TEST(EngineConfig, PairsAndMapsNeedEveryElementRight) {
    // A pair needs exactly two numbers, and a map needs every value of the map's type; 2.0 counts
    // as an int.
    EXPECT_EQ(With("[1, 2.5]").GetVec2("k"), glm::vec2(1.0f, 2.5f));
    EXPECT_EQ(With("[1, 2.5]").GetVec2d("k"), glm::dvec2(1.0, 2.5));
    EXPECT_FALSE(With("[1, 2, 3]").GetVec2("k"));
    EXPECT_FALSE(With("[1, \"2\"]").GetVec2("k"));

    const EngineConfig ints = With("{\"a\": 1, \"b\": 2.0}");
    EXPECT_EQ(ints.GetIntMap("k"), (EngineConfig::IntMap{{"a", 1}, {"b", 2}}));
    EXPECT_FALSE(With("{\"a\": 1, \"b\": \"2\"}").GetIntMap("k"));
    EXPECT_EQ(With("{\"a\": \"x\"}").GetStringMap("k"), (EngineConfig::StringMap{{"a", "x"}}));
    EXPECT_FALSE(With("{\"a\": \"x\", \"b\": 1}").GetStringMap("k"));

    // On failure the out-parameter forms leave the default string and the one-entry map untouched.
    std::string text = "default";
    EXPECT_FALSE(With("1").GetString("k", text));
    EXPECT_EQ(text, "default");
    EngineConfig::IntMap map{{"keep", 1}};
    EXPECT_FALSE(With("{\"a\": true}").GetIntMap("k", map));
    EXPECT_EQ(map.size(), 1u);
}

TEST(EngineConfig, DottedKeysAreWholeMemberNames) {
    EngineConfig config;
    // Keys are not split at dots, so the top-level member named with dots answers, not the nested
    // one.
    ASSERT_TRUE(config.LoadString(R"({"core": {"renderer": {"swapinterval": 1}}, "core.renderer.swapinterval": 0})"));
    EXPECT_EQ(config.GetInt("core.renderer.swapinterval"), 0);
}

TEST(EngineConfig, LoadsAFileWithCommentsAndOverridesReplaceMembers) {
    test::TempFolder dir;
    // LoadFile accepts line and block comments in the JSON.
    const std::string file = dir.WriteFile("viewer.json", R"(// viewer settings
{
  /* workers */ "core.engine.job_system.number_of_workers": 2,
  "viewer.navigation": {"speed": 1, "smooth": true},
  "core.renderer.swapinterval": 1
})");
    EngineConfig config;
    ASSERT_TRUE(config.LoadFile(Path(Root::None, file)));
    EXPECT_EQ(config.GetInt(kWorkers), 2);

    const Json::Value overrides = EngineConfig::ParseConfigData(R"({"core.engine.job_system.number_of_workers": 4,
        "viewer.navigation": {"speed": 3}})");
    // workers becomes 4 and swapinterval is kept, while viewer.navigation is replaced whole, so
    // its "smooth" member is gone.
    EXPECT_TRUE(config.Merge(overrides));
    EXPECT_EQ(config.GetInt(kWorkers), 4);
    EXPECT_EQ(config.GetInt("core.renderer.swapinterval"), 1);
    EXPECT_EQ(config.GetRoot()["viewer.navigation"], overrides["viewer.navigation"]) << "whole members, no deep merge";
    // A non-object value cannot be merged.
    EXPECT_FALSE(config.Merge(Json::Value(3)));

    EngineConfig empty;
    EXPECT_TRUE(empty.Merge(overrides)) << "a null store takes the overrides";
    EXPECT_EQ(empty.GetInt(kWorkers), 4);
}

TEST(EngineConfig, FailuresAreLoggedAndKeepTheStore) {
    test::TempFolder dir;
    EngineConfig config;
    ASSERT_TRUE(config.LoadString(R"({"k": 1})"));
    log::LogCapture capture;

    EXPECT_FALSE(config.LoadFile(Path(Root::None, dir.File("missing.json"))));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Config file doesn't exist (" + dir.File("missing.json") + ")"));

    // A truncated text, a top-level array and garbage all fail with the same message, and k stays
    // 1.
    for (const char* bad : {"{\"k\": ", "[1, 2]", "not json"}) {
        capture.Clear();
        EXPECT_FALSE(config.LoadFile(Path(Root::None, dir.WriteFile("bad.json", bad)))) << bad;
        EXPECT_EQ(capture.Messages(log::LogLevel::Error), std::vector<std::string>{"Config file parsing failed"});
    }
    EXPECT_EQ(config.GetInt("k"), 1);
    // The 16 characters are the 8 of the object, the zero byte and the 7 of "garbage".
    EXPECT_TRUE(config.LoadString(std::string("{\"k\": 5}\0garbage", 16))) << "text ends at its first zero byte";
    EXPECT_EQ(config.GetInt("k"), 5);
}

TEST(EngineConfig, DeepNestingIsRefusedNotThrown) {
    EngineConfig config;
    ASSERT_TRUE(config.LoadString(R"({"k": 1})"));
    log::LogCapture capture;
    // 1000 nested arrays must make loading return false instead of throwing. ParseConfigData
    // answers with an empty object.
    const std::string deep = "{\"k\": " + std::string(1000, '[') + std::string(1000, ']') + "}";
    EXPECT_FALSE(config.LoadString(deep));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), std::vector<std::string>{"Config file parsing failed"});
    EXPECT_EQ(config.GetInt("k"), 1);
    EXPECT_EQ(EngineConfig::ParseConfigData(deep), Json::Value(Json::objectValue));
}

TEST(EngineConfig, ConfigDataParsesToAnObjectOrNothing) {
    // Empty input gives an empty object. For unparseable input the warning quotes the text.
    EXPECT_EQ(EngineConfig::ParseConfigData(""), Json::Value(Json::objectValue));
    log::LogCapture capture;
    EXPECT_EQ(EngineConfig::ParseConfigData("{oops"), Json::Value(Json::objectValue));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "Couldn't parse config_data string '{oops'"));
    EXPECT_EQ(EngineConfig::ParseConfigData(R"({"a": 1})")["a"].asInt(), 1);
}

TEST(EngineConfig, SettersWriteTypedMembers) {
    EngineConfig config;
    config.SetInt("i", 3);
    config.SetBool("b", true);
    config.SetFloat("f", 0.5f);
    config.SetString("s", "text");
    // A null C string is stored as an empty string.
    config.SetString("n", static_cast<const char*>(nullptr));
    config.SetVec2("v", glm::vec2(1.0f, 2.0f));
    config.SetVec2d("d", glm::dvec2(3.0, 4.0));
    EXPECT_EQ(config.GetInt("i"), 3);
    EXPECT_EQ(config.GetDouble("i"), 3.0);
    EXPECT_EQ(config.GetBool("b"), true);
    EXPECT_EQ(config.GetFloat("f"), 0.5f);
    EXPECT_EQ(config.GetString("s"), "text");
    EXPECT_EQ(config.GetString("n"), "");
    EXPECT_EQ(config.GetVec2("v"), glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(config.GetVec2d("d"), glm::dvec2(3.0, 4.0));
    // Setting an existing key overwrites it.
    config.SetInt("i", 9);
    EXPECT_EQ(config.GetInt("i"), 9);
}

}  // namespace
}  // namespace talvo
