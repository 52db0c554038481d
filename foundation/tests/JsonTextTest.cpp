/*
 * Tests ParseJsonStrict and PrintJsonCompact. Parsing takes text, an output value and an error
 * string, and returns whether the text was accepted. A refused text must leave the output value
 * untouched and fill the error. Beyond the plain JSON grammar, the parser refuses duplicate keys
 * at any depth and nesting 100000 levels deep, while it accepts 900 levels. An external
 * conformance suite is also run file by file when its data is present.
 */
#include "foundation/serial/JsonText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/testing/OutsideTestData.h"

namespace talvo::serial {
namespace {

// One parse input: a label for the failure trace, the text, and whether it must be accepted.
struct ParseCase {
    const char* name;
    std::string text;
    bool accepted;
};

TEST(JsonText, StrictParsingDecisions) {
    const std::vector<ParseCase> cases = {
        {"object", R"({"a":[1,2.5,"x",true,null]})", true},
        {"white space around the value", " \t\r\n{}\n ", true},
        {"any value at the top", "42", true},
        {"duplicate key", R"({"a":1,"a":1})", false},
        {"duplicate key in a nested object", R"([{"b":{"a":1,"a":2}}])", false},
        {"trailing text", R"({"a":1} x)", false},
        {"second value", R"({} {})", false},
        {"trailing comma", R"({"a":1,})", false},
        {"comment", R"({"a":1 /* c */})", false},
        {"single quotes", R"({'a':1})", false},
        {"NaN literal", "[NaN]", false},
        {"leading zero", "[01]", false},
        {"plus sign", "[+1]", false},
        {"raw tab in a string", "[\"a\tb\"]", false},
        {"raw NUL after the value", std::string("[1]\0", 4), false},
        {"invalid UTF-8 in a string", "[\"\xff\"]", false},
        {"empty text", "", false},
        {"nesting of 900 levels", std::string(900, '[') + std::string(900, ']'), true},
        {"nesting of 100000 levels", std::string(100000, '[') + std::string(100000, ']'), false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a known string value, so a refused parse can be shown to leave the output
        // unchanged.
        Json::Value out("before");
        std::string error;
        EXPECT_EQ(ParseJsonStrict(c.text, out, error), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(out, Json::Value("before"));
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(JsonText, CompactPrintingHasNoWhiteSpace) {
    Json::Value value;
    std::string error;
    ASSERT_TRUE(ParseJsonStrict(R"({ "b" : [ 1 , 0.5 , "x" ] , "a" : { } })", value, error)) << error;
    // Keys print sorted, a before b, whatever the input order, with no spaces anywhere.
    EXPECT_EQ(PrintJsonCompact(value), R"({"a":{},"b":[1,0.5,"x"]})");
}

// Cases of a public JSON parser conformance suite: y_ must parse, n_ must be rejected, i_ may go
// either way but must not crash.
TEST(JsonText, ConformanceSuite) {
    const std::filesystem::path folder = talvo::test::OutsideTestData("json-parsing");
    TALVO_REQUIRE_OUTSIDE_DATA(folder);
    // Valid JSON that is refused on purpose: a key twice in one object.
    const std::set<std::string> refusedOnPurpose = {"y_object_duplicated_key.json",
                                                    "y_object_duplicated_key_and_value.json"};
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Only .json files whose second character is an underscore are suite cases. Their first
        // character says what outcome is expected.
        if (entry.path().extension() != ".json" || name.size() < 2 || name[1] != '_') {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Json::Value out;
        std::string error;
        const bool accepted = ParseJsonStrict(text, out, error);
        if (name[0] == 'y') {
            EXPECT_EQ(accepted, refusedOnPurpose.count(name) == 0) << name << ": " << error;
        } else if (name[0] == 'n') {
            EXPECT_FALSE(accepted) << name;
        }
        // Every suite file parsed counts here, including i_ files, whose result is not checked.
        ++checked;
    }
    // Fails if the folder held no suite files, so an empty folder cannot pass unnoticed.
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace talvo::serial
