// The pyramid description of a mipmap service answer: layouts by level number, packages and their
// levels, and every check that turns a wrong shape or a hostile value into a logged failure.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/serial/JsonText.h"
#include "viewer/tests/MipmapServiceFixture.h"
#include "viewer/tiles/CacheDataParser.h"

namespace talvo::viewer {
namespace {

// The image URL given to the parser. In the expected warnings it appears without its query string,
// so the query part here is what checks that stripping.
constexpr const char* kImageUrl = "https://img.invalid/a.png?token=abc";

// The answer fixture's "data" member, with its description parsed for editing.
struct Data {
    // One item from the answer fixture; its url_mapping can be edited directly.
    Json::Value data;
    // The item's mipmap_desc string parsed into JSON, so cases can edit single fields before
    // Packed serialises it back.
    Json::Value desc;

    Data() {
        Json::Value answer;
        std::string error;
        EXPECT_TRUE(serial::ParseJsonStrict(testing::ReadFixture("answer.json"), answer, error)) << error;
        // The fixture answer is an array of items; only the first item's data is used.
        data = answer[0]["data"];
        EXPECT_TRUE(serial::ParseJsonStrict(data["mipmap_desc"].asString(), desc, error)) << error;
    }
    // The description written back as text, as the service sends it.
    const Json::Value& Packed() {
        // The description is serialised again on every call, so edits made to desc after
        // construction are included. The returned reference is data itself, so edits to
        // url_mapping reach the parser too.
        data["mipmap_desc"] = serial::PrintJsonCompact(desc);
        return data;
    }
};

// The parser's return value and output, plus the Warn lines logged during that one call.
struct Outcome {
    bool ok = false;
    PackagedMipmapData result;
    std::vector<std::string> warnings;
};

Outcome Parse(const Json::Value& data) {
    // The capture exists only around the parse, so lines logged while loading the fixture are not
    // counted.
    log::LogCapture capture;
    Outcome outcome;
    // true is passed here, and make_pot is expected to come out true below.
    outcome.ok = CacheDataParser::Parse(data, kImageUrl, true, outcome.result);
    outcome.warnings = capture.Messages(log::LogLevel::Warn);
    return outcome;
}

// The fixture lists levels in the order 2, 0, 1, but layouts comes out indexed by level number.
TEST(CacheDataParserTest, ReadsLayoutsByLevelNumberAndPackagesInTheirOrder) {
    Data fixture;
    const Outcome outcome = Parse(fixture.Packed());
    ASSERT_TRUE(outcome.ok) << ::testing::PrintToString(outcome.warnings);
    const PackagedMipmapData& data = outcome.result;
    EXPECT_EQ(data.url, kImageUrl);
    EXPECT_TRUE(data.make_pot);
    EXPECT_EQ(data.format, image::ImageFileFormat::PNG);
    // Listed as 2, 0, 1.
    EXPECT_EQ(data.layouts, (std::vector<image::TileLayout>{
                                {40, 30, 16, 1}, {20, 15, 16, 1}, {10, 8, 16, 1}}));
    EXPECT_EQ(data.layouts[0].GetTileCount(), 6);
    EXPECT_EQ(data.packages, (std::vector<PackageInfo>{
                                 {.url = "https://pkg.invalid/a/high.zip?Signature=s3cr3t", .levels = {0}},
                                 {.url = "https://pkg.invalid/a/low.zip?Signature=s3cr3t", .levels = {2, 1}}}));
    // Maps each level to a package index: level 0 is in package 0, and levels 1 and 2 are both in
    // package 1, matching the packages' level lists {0} and {2, 1}.
    EXPECT_EQ(data.levelPackages, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_TRUE(outcome.warnings.empty());
}

// Upper-case names are accepted here; the failure table shows that "jpeg" and "JPG" are refused.
TEST(CacheDataParserTest, FormatNamesAreExact) {
    for (const auto& [name, format] : std::vector<std::pair<std::string, image::ImageFileFormat>>{
             {"TGA", image::ImageFileFormat::TGA}, {"JPEG", image::ImageFileFormat::JPEG},
             {"GIF", image::ImageFileFormat::GIF}}) {
        Data fixture;
        fixture.desc["tile_params"]["mipmap_format"] = name;
        const Outcome outcome = Parse(fixture.Packed());
        ASSERT_TRUE(outcome.ok) << name;
        EXPECT_EQ(outcome.result.format, format) << name;
    }
}

// The appended entry names pkg/high.zip a second time, and its URL replaces the first one for
// package 0.
TEST(CacheDataParserTest, AMappingEntryLaterInTheListWins) {
    Data fixture;
    Json::Value again(Json::objectValue);
    again["name"] = "pkg/high.zip";
    again["url"] = "https://pkg.invalid/other.zip";
    // url_mapping lives in the outer data, not in the description, so it is edited on fixture.data
    // directly.
    fixture.data["url_mapping"].append(again);
    const Outcome outcome = Parse(fixture.Packed());
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.result.packages[0].url, "https://pkg.invalid/other.zip");
}

// Every failure logs (or, for a wrong type deep inside, does not log) exactly one line, and
// image URLs in it lose their query strings.
TEST(CacheDataParserTest, RefusesWhatDoesNotDescribeOnePyramid) {
    // Each case below expects exactly one of these complete texts, not just a substring.
    const std::string layouts = "CacheDataParser::ParseLayouts: invalid values in layouts.";
    const std::string levelValues = "CacheDataParser::ParsePackageInfo: invalid level values in packages";
    const std::string missing = "CacheDataParser::ParsePackageInfo: Missing level in packages";
    const std::string format =
        "CacheDataParser::ParseMetadata: invalid mipmap format value in response for item: https://img.invalid/a.png";
    const std::string metadata =
        "CacheDataParser::ParseMetadata: invalid metadata format in response for item: https://img.invalid/a.png";
    const std::string tileParams =
        "CacheDataParser::ParseMetadata: tile parameters out of range in response for item: https://img.invalid/a.png";
    const std::string notHttp = "CacheDataParser::ParsePackageInfo: package url is not http or https";
    // Builds a JSON integer array to replace a package's levels list.
    auto levelsOf = [](std::initializer_list<int> values) {
        Json::Value list(Json::arrayValue);
        for (int value : values) list.append(value);
        return list;
    };
    // Setting the first levels entry to 1 lists level 1 twice and leaves level 2 unlisted. Listing
    // only level 1 in package 1 leaves level 2 in no package; both cases are refused.
    const struct {
        const char* name;
        std::function<void(Data&)> edit;
        std::string warning;  // empty: fails without a line of its own
    } cases[] = {
        {"level listed twice", [](Data& d) { d.desc["levels"][0]["level"] = 1; }, layouts},
        {"level out of range", [](Data& d) { d.desc["levels"][0]["level"] = 3; }, layouts},
        {"width 0", [](Data& d) { d.desc["levels"][1]["layout"]["width"] = 0; }, layouts},
        {"level in two packages", [&](Data& d) { d.desc["packages"][0]["levels"] = levelsOf({0, 1}); }, levelValues},
        {"package level out of range", [&](Data& d) { d.desc["packages"][0]["levels"] = levelsOf({0, 3}); }, levelValues},
        {"levels 0 and 1 of 3", [&](Data& d) { d.desc["packages"][1]["levels"] = levelsOf({1}); }, missing},
        {"no packages", [](Data& d) { d.desc["packages"] = Json::Value(Json::arrayValue); }, missing},
        {"package name without mapping", [](Data& d) { d.desc["packages"][1]["pkg"] = "pkg/other.zip"; },
         "CacheDataParser::ParsePackageInfo: local path without url mapping in packages"},
        {"format in lower case", [](Data& d) { d.desc["tile_params"]["mipmap_format"] = "jpeg"; }, format},
        {"format JPG", [](Data& d) { d.desc["tile_params"]["mipmap_format"] = "JPG"; }, format},
        {"empty levels", [](Data& d) { d.desc["levels"] = Json::Value(Json::arrayValue); },
         "CacheDataParser::ParseMetadata: empty levels array response for image: https://img.invalid/a.png"},
        {"border as text", [](Data& d) { d.desc["tile_params"]["border"] = "1"; }, metadata},
        {"size beyond 32 bits", [](Data& d) { d.desc["tile_params"]["size"] = Json::Int64(1) << 32; }, metadata},
        {"description is an array", [](Data& d) { d.desc = Json::Value(Json::arrayValue); }, metadata},
        {"levels entry is a number", [](Data& d) { d.desc["levels"][0] = 5; }, ""},
        {"layout width is real", [](Data& d) { d.desc["levels"][0]["layout"]["width"] = 10.5; }, ""},
        {"package entry is a number", [](Data& d) { d.desc["packages"][0] = 7; }, ""},
        {"package level is text", [](Data& d) { d.desc["packages"][0]["levels"][0] = "0"; }, ""},
        {"33 levels", [](Data& d) {
             // Copies the first levels entry 30 times with levels 3 to 32, giving 33 levels in
             // all. That is refused, while the fixture's 3 levels are accepted.
             for (int level = 3; level < 33; ++level) {
                 Json::Value entry = d.desc["levels"][0];
                 entry["level"] = level;
                 d.desc["levels"].append(entry);
             }
         }, layouts},
        // What the service chooses is checked before anything is fetched or allocated.
        {"package on the local disk", [](Data& d) { d.data["url_mapping"][0]["url"] = "file:///etc/passwd"; }, notHttp},
        {"package over ftp", [](Data& d) { d.data["url_mapping"][1]["url"] = "ftp://pkg.invalid/low.zip"; }, notHttp},
        {"package url without host", [](Data& d) { d.data["url_mapping"][1]["url"] = "https:///low.zip"; }, notHttp},
        {"tile larger than a decoder takes", [](Data& d) { d.desc["tile_params"]["size"] = 100000; }, tileParams},
        {"border that leaves no content", [](Data& d) { d.desc["tile_params"]["border"] = 8; }, tileParams},
        {"negative border", [](Data& d) { d.desc["tile_params"]["border"] = -1; }, tileParams},
        {"billions of tiles", [](Data& d) {
             // Each side fits in an int32_t, but together they describe a pyramid whose tile count
             // runs into the billions, and it is refused before anything is allocated.
             d.desc["levels"][1]["layout"]["width"] = 2000000000;
             d.desc["levels"][1]["layout"]["height"] = 2000000000;
         }, layouts},
    };
    // Every case starts from a fresh fixture, so edits from earlier cases never add up.
    for (const auto& c : cases) {
        Data fixture;
        c.edit(fixture);
        // The output is pre-filled with a marker URL to check that a refused parse leaves it as it
        // was, with no partial writes.
        PackagedMipmapData untouched;
        untouched.url = "kept";
        log::LogCapture capture;
        const bool ok = CacheDataParser::Parse(fixture.Packed(), kImageUrl, false, untouched);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(untouched.url, "kept") << c.name;
        // An empty warning means no Warn line at all; a wrong JSON type deep inside fails without
        // logging.
        const std::vector<std::string> expected =
            c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
        EXPECT_EQ(capture.Messages(log::LogLevel::Warn), expected) << c.name;
    }
}

// These cases spoil the outer item instead: the mipmap_desc text itself or the url_mapping array.
// Only some of them log a line.
TEST(CacheDataParserTest, RefusesAnItemWhoseDataIsMisshapen) {
    const struct {
        const char* name;
        std::function<void(Json::Value&)> edit;
        std::string warning;
    } cases[] = {
        {"description not JSON", [](Json::Value& d) { d["mipmap_desc"] = "{levels: ["; },
         "CacheDataParser::Parse: Invalid mipmap metadata json in response for image: https://img.invalid/a.png"},
        {"description an object", [](Json::Value& d) { d["mipmap_desc"] = Json::Value(Json::objectValue); }, ""},
        {"mapping an object", [](Json::Value& d) { d["url_mapping"] = Json::Value(Json::objectValue); }, ""},
        {"mapping entry a string", [](Json::Value& d) { d["url_mapping"][0] = "pkg/high.zip"; },
         "CacheDataParser::Parse: Invalid url mapping format response for image: https://img.invalid/a.png"},
        {"mapping url a number", [](Json::Value& d) { d["url_mapping"][1]["url"] = 3; },
         "CacheDataParser::Parse: Invalid url mapping format response for image: https://img.invalid/a.png"},
    };
    for (const auto& c : cases) {
        Data fixture;
        // A copy of the packed item, so an edit can replace mipmap_desc after the description has
        // been written into it.
        Json::Value data = fixture.Packed();
        c.edit(data);
        const Outcome outcome = Parse(data);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.warnings,
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << c.name;
    }
}

}  // namespace
}  // namespace talvo::viewer
