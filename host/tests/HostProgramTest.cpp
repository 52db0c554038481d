// Runs talvo-viewer as a user would and reads back what it wrote.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::host {
namespace {

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

// The program's exit code; its output goes to a log file beside the pictures. A run that takes
// longer than two minutes is stopped (exit code 124).
int RunProgram(const test::TempFolder& folder, const std::string& arguments, const std::string& environment = "") {
    // The program's data and cache folders are the test's own.
    const std::string command =
        "XDG_DATA_HOME=\"" + folder.File("data") + "\" XDG_CACHE_HOME=\"" + folder.File("cache") + "\" " + environment +
        " timeout -s KILL 120 \"" + TALVO_VIEWER_PROGRAM + "\" " + arguments + " >>\"" + folder.File("log.txt") +
        "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadLog(const test::TempFolder& folder) {
    std::ifstream log(folder.File("log.txt"));
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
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

TEST(HostProgramTest, APipeNamedLikeThePresentationInfoDoesNotStopTheProgram) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    std::filesystem::remove(sample + "/talvo.json");
    ASSERT_EQ(::mkfifo((sample + "/talvo.json").c_str(), 0600), 0);
    EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("shot.png") + "\" --size 64x36 \"" + sample + "\""), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.File("shot.png")));
    EXPECT_NE(ReadLog(folder).find("is not a regular file"), std::string::npos) << ReadLog(folder);
}

TEST(HostProgramTest, TheTemporaryFolderOfAKilledRunGoesAtTheNextStart) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    const std::string runtime = folder.File("runtime");
    std::filesystem::create_directories(runtime);
    const std::string environment = "XDG_RUNTIME_DIR=\"" + runtime + "\"";
    // A run in a window, killed as soon as its temporary folder is there.
    const std::string killed = "XDG_DATA_HOME=\"" + folder.File("data") + "\" XDG_CACHE_HOME=\"" + folder.File("cache") +
                               "\" " + environment + " \"" + TALVO_VIEWER_PROGRAM + "\" \"" + sample + "\" >>\"" +
                               folder.File("log.txt") + "\" 2>&1 & pid=$!; for i in $(seq 600); do [ -n \"$(ls -A \"" +
                               runtime + "\")\" ] && break; sleep 0.1; done; sleep 1; kill -9 $pid; wait $pid";
    ASSERT_NE(std::system(killed.c_str()), -1);
    ASSERT_EQ(NamesIn(runtime).size(), 1u) << "the killed run left its folder";
    EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("shot.png") + "\" --size 32x18 \"" + sample + "\"",
                         environment),
              0);
    EXPECT_TRUE(NamesIn(runtime).empty()) << ReadLog(folder);
}

TEST(HostProgramTest, PicturesMakeNoRegistryAndNothingIsReadThroughLinksOutOfTheBundle) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("a.png") + "\" --size 64x36 \"" + sample + "\""), 0);
    EXPECT_FALSE(std::filesystem::exists(sample + "/mediaAssets")) << "a one-shot picture left a registry";

    // The bundle's media folder and its picture both lead elsewhere.
    test::TempFolder outside;
    outside.WriteFile("media/assetRegistry.db", "");
    std::filesystem::create_directory_symlink(outside.File("media"), sample + "/mediaAssets");
    for (const auto& entry : std::filesystem::directory_iterator(sample + "/images")) {
        std::filesystem::copy_file(entry.path(), outside.File(entry.path().filename()));
        std::filesystem::remove(entry.path());
        std::filesystem::create_symlink(outside.File(entry.path().filename()), entry.path());
    }
    EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("b.png") + "\" --size 64x36 \"" + sample + "\""), 0);
    EXPECT_EQ(std::filesystem::file_size(outside.File("media/assetRegistry.db")), 0u) << "the outside file was opened";
    const std::string log = ReadLog(folder);
    EXPECT_NE(log.find("/mediaAssets leads out of the bundle"), std::string::npos) << log;
    EXPECT_NE(log.find("AssetPathGenerator: "), std::string::npos) << log;
}

}  // namespace
}  // namespace talvo::host
