// Runs talvo-viewer as a user would and reads back what it wrote.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::host {
namespace {

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

// The program's exit code; its output goes to a log file beside the pictures. It runs in the
// working folder given, the test's own by default.
int RunProgram(const test::TempFolder& folder, const std::string& arguments, std::string working = std::string()) {
    if (working.empty()) working = folder.Path();
    // The program's data and cache folders are the test's own.
    const std::string command =
        "cd \"" + working + "\" && XDG_DATA_HOME=\"" + folder.File("data") + "\" XDG_CACHE_HOME=\"" + folder.File("cache") + "\" \"" +
        TALVO_VIEWER_PROGRAM + "\" " + arguments + " >>\"" + folder.File("log.txt") + "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t CountColours(const image::ImageData& picture) {
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) colours.insert(*picture.PixelAt(x, y));
    }
    return colours.size();
}

// A copy of the sample, since the program writes what it learns of the media into the bundle.
std::string CopyOfSample(const test::TempFolder& folder) {
    const std::string copy = folder.File("sample.portable");
    std::filesystem::copy(kSample, copy, std::filesystem::copy_options::recursive);
    return copy;
}

TEST(HostProgramTest, ScreenshotAndThumbnailOfTheSampleAreWrittenHeadless) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    struct Case {
        std::string arguments;
        std::string output;
        int32_t width;
        int32_t height;
    };
    for (const Case& c : {Case{"--screenshot \"" + folder.File("shot.png") + "\" --size 320x180 \"" + sample + "\"",
                               folder.File("shot.png"), 320, 180},
                          Case{"--thumbnail \"" + folder.File("thumb.png") + "\" --position 1,0 --size 96x54 \"" +
                                   sample + "\"",
                               folder.File("thumb.png"), 96, 54}}) {
        ASSERT_EQ(RunProgram(folder, c.arguments), 0) << c.arguments;
        const image::ImageDataPtr picture = image::LoadImage(Path(ROOT_NONE, c.output), image::ImageAllocPadding::Exact);
        ASSERT_TRUE(picture) << c.output;
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_GT(CountColours(*picture), 1u) << c.output << " is one colour";
    }
    // The sample's picture and fonts come from the bundle itself: nothing is downloaded.
    std::ifstream log(folder.File("log.txt"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("TiledImage: couldn't load"), std::string::npos) << text;
    EXPECT_EQ(text.find("HTTPService::DownloadFile"), std::string::npos) << text;
}

// Names a user types in a shell are taken from the working folder.
TEST(HostProgramTest, RelativeNamesAreTakenFromTheWorkingFolder) {
    test::TempFolder folder;
    CopyOfSample(folder);
    std::filesystem::create_directories(folder.File("out"));
    ASSERT_EQ(RunProgram(folder, "--screenshot out/shot.png --size 64x36 sample.portable"), 0);
    ASSERT_EQ(RunProgram(folder, "--thumbnail ../thumb.png --position 0,0 --size 64x36 ../sample.portable",
                         folder.File("out")),
              0);
    for (const std::string& written : {folder.File("out/shot.png"), folder.File("thumb.png")}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(written)) << written;
    }
}

// The cache is the user's, with the viewer's folder in it once; what the program learns of the
// sample's media goes to the user's data folder, never beside the program.
TEST(HostProgramTest, TheProgramWritesOnlyIntoTheUsersFolders) {
    test::TempFolder folder;
    ASSERT_EQ(RunProgram(folder, "--screenshot shot.png --size 64x36"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("cache/talvo-viewer")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("cache/talvo-viewer/talvo-viewer")));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.File("data/talvo-viewer/sample/mediaAssets/assetRegistry.db")));
}

TEST(HostProgramTest, FailuresEndWithANonZeroCode) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    const std::string broken = TALVO_SOURCE_DIR "/host/tests/data/broken-bundle";
    struct Case {
        std::string arguments;
        int code;
    };
    for (const Case& c : {
             Case{"--screenshot \"" + folder.File("a.png") + "\" --size 32x32 \"" + broken + "\"", 1},
             Case{"--screenshot \"" + folder.File("b.png") + "\" --size 32x32 \"" + folder.File("absent") + "\"", 1},
             Case{"--thumbnail \"" + folder.File("c.png") + "\" --position 99,0 --size 32x32 \"" + sample + "\"", 1},
             // A folder cannot be written as a file.
             Case{"--screenshot \"" + folder.Path() + "\" --size 32x32 \"" + sample + "\"", 1},
             Case{"--screenshot \"" + folder.File("d.png") + "\"", 2},
         }) {
        EXPECT_EQ(RunProgram(folder, c.arguments), c.code) << c.arguments;
    }
}

}  // namespace
}  // namespace talvo::host
