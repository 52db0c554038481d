/*
 * Checks how PresentationInfo reads a presentation's JSON file: which inputs leave every member at
 * its default, how a symbolic link is judged by where it points, and how each member is read and
 * typed. It also covers the rules of IsEditionExport and GetAnalyticsPresentationId, using objects
 * built from an empty path whose members are then set directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/testing/TempFolder.h"
#include "host/info/PresentationInfo.h"

namespace talvo::host {
namespace {

// The state left by a file that is not read, including that a title of "none" gives the program's
// name as window title.
void ExpectDefaults(const PresentationInfo& info) {
    EXPECT_EQ(info.oid, "none");
    EXPECT_EQ(info.lid, "none");
    EXPECT_EQ(info.export_id, "none");
    EXPECT_EQ(info.exporter, "none");
    EXPECT_EQ(info.title, u"none");
    EXPECT_EQ(info.owner_id, 0);
    EXPECT_EQ(info.logo_type, 0);
    EXPECT_FALSE(info.has_voice_over);
    EXPECT_FALSE(info.has_background_music);
    EXPECT_FALSE(info.IsEditionExport());
    EXPECT_EQ(info.GetWindowTitle(), "talvo-viewer") << "a presentation without a title";
}

TEST(PresentationInfoTest, MissingMalformedOrNonObjectFilesGiveDefaults) {
    test::TempFolder folder;
    ExpectDefaults(PresentationInfo(folder.File("absent.json")));
    // The members before the cut are valid, yet none is kept: a file that fails to parse gives
    // nothing.
    ExpectDefaults(PresentationInfo(folder.WriteFile("truncated.json", R"({"oid": "abc", "logo_type": 1)")));
    ExpectDefaults(PresentationInfo(folder.WriteFile("array.json", R"(["oid", "abc"])")));
    ExpectDefaults(PresentationInfo(folder.Path()));  // a folder is not a file
}

// A talvo.json in the bundle that links to a file elsewhere is not read (crash reports leave it out too).
TEST(PresentationInfoTest, AFileLinkingOutOfTheBundleIsNotRead) {
    test::TempFolder outside;
    test::TempFolder bundle;
    const std::string elsewhere = outside.WriteFile("secret.json", R"({"oid": "o1", "title": "Elsewhere"})");
    std::filesystem::create_symlink(elsewhere, bundle.File("talvo.json"));
    ExpectDefaults(PresentationInfo(bundle.File("talvo.json")));
    // A link that stays inside the bundle is the bundle's own file.
    bundle.WriteFile("info/real.json", R"({"oid": "o2"})");
    // This link's absolute target stays inside the bundle, so it is read.
    std::filesystem::create_symlink(bundle.File("info/real.json"), bundle.File("inside.json"));
    EXPECT_EQ(PresentationInfo(bundle.File("inside.json")).oid, "o2");
}

TEST(PresentationInfoTest, ReadsEveryMemberAndKeepsTheTitleExactly) {
    test::TempFolder folder;
    const PresentationInfo info(folder.WriteFile("talvo.json", R"({
        "oid": "o1", "lid": "l1", "exporter": "Desktop", "export_id": "e1",
        "title": "Größe \u65e5\u672c \ud83d\ude00", "has_voice_over": true, "has_background_music": true,
        "owner_id": -42, "logo_type": 2, "unknown": [1, 2]})"));
    EXPECT_EQ(info.oid, "o1");
    // GetWindowTitle gives the same title as UTF-8.
    EXPECT_EQ(info.GetWindowTitle(), "Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(info.lid, "l1");
    EXPECT_EQ(info.exporter, "Desktop");
    EXPECT_EQ(info.export_id, "e1");
    EXPECT_EQ(info.title, u"Größe \u65e5\u672c \U0001F600");
    EXPECT_TRUE(info.has_voice_over);
    EXPECT_TRUE(info.has_background_music);
    EXPECT_EQ(info.owner_id, -42);
    EXPECT_EQ(info.logo_type, 2);
}

TEST(PresentationInfoTest, AMemberOfAnotherTypeKeepsItsDefaultAndSpoilsNoOther) {
    test::TempFolder folder;
    const PresentationInfo info(folder.WriteFile("talvo.json", R"({
        "oid": 7, "title": false, "has_voice_over": "true", "owner_id": "12", "logo_type": 2.5,
        "lid": "l2", "has_background_music": true})"));
    EXPECT_EQ(info.oid, "none");
    EXPECT_EQ(info.title, u"none");
    EXPECT_FALSE(info.has_voice_over);
    EXPECT_EQ(info.owner_id, 0);
    EXPECT_EQ(info.logo_type, 0);
    EXPECT_EQ(info.lid, "l2");
    EXPECT_TRUE(info.has_background_music);
}

TEST(PresentationInfoTest, EditionExportAndAnalyticsId) {
    struct Case {
        const char* exporter;
        bool edition;
    };
    // Case is ignored and the word may sit anywhere in the exporter, but a shortened word or one
    // split by a space does not count.
    for (const Case& c : {Case{"KESTO 3", true}, Case{"my-VanDor-app", true}, Case{"kest", false},
                          Case{"vando r", false}, Case{"none", false}, Case{"", false}}) {
        PresentationInfo info("");
        info.exporter = c.exporter;
        EXPECT_EQ(info.IsEditionExport(), c.edition) << c.exporter;
    }
    struct IdCase {
        const char* oid;
        const char* lid;
        const char* expected;
    };
    // The oid is used unless it is exactly "none" or empty, in which case lid is; "None" shows the
    // check keeps case.
    for (const IdCase& c : {IdCase{"o", "l", "o"}, IdCase{"none", "l", "l"}, IdCase{"", "l", "l"},
                            IdCase{"None", "l", "None"}, IdCase{"none", "none", "none"}}) {
        PresentationInfo info("");
        info.oid = c.oid;
        info.lid = c.lid;
        EXPECT_EQ(info.GetAnalyticsPresentationId(), c.expected) << c.oid;
    }
}

}  // namespace
}  // namespace talvo::host
