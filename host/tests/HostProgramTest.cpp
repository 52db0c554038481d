// Runs talvo-viewer as a user would and reads back what it wrote.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "host/tests/VideoBundle.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/testing/HostileImages.h"

namespace talvo::host {
namespace {

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

// The program's exit code; its output goes to a log file beside the pictures. It runs in the
// working folder given, the test's own by default, with the environment given before it; a run that
// takes longer than two minutes is stopped (exit code 124).
int RunProgram(const test::TempFolder& folder, const std::string& arguments, std::string working = std::string(),
               const std::string& environment = std::string()) {
    if (working.empty()) working = folder.Path();
    // The program's data and cache folders are the test's own.
    const std::string command =
        "cd \"" + working + "\" && XDG_DATA_HOME=\"" + folder.File("data") + "\" XDG_CACHE_HOME=\"" + folder.File("cache") +
        "\" " + environment + " timeout -s KILL 120 \"" + TALVO_VIEWER_PROGRAM + "\" " + arguments + " >>\"" +
        folder.File("log.txt") + "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the runs in the folder said on the terminal, then what they kept in their log.
std::string ReadLog(const test::TempFolder& folder) { return ReadText(folder.File("log.txt")) + ReadProgramLog(folder); }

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
        const image::ImageDataPtr picture = image::LoadImage(Path(Root::None, c.output), image::ImageAllocPadding::Exact);
        ASSERT_TRUE(picture) << c.output;
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_GT(CountColours(*picture), 1u) << c.output << " is one colour";
    }
    // The sample's picture and fonts come from the bundle itself: nothing is downloaded.
    const std::string text = ReadLog(folder);
    EXPECT_EQ(text.find("TiledImage: couldn't load"), std::string::npos) << text;
    EXPECT_EQ(text.find("HTTPService::DownloadFile"), std::string::npos) << text;
}

// The sample's vector graphic (a sky-blue panel, a yellow sun, a green hill) shows on the first view
// below the subtitle: drawn as vectors where it is large on screen, and from its picture where it is
// smaller than that picture, which the program renders into the model's cache folder.
TEST(HostProgramTest, TheSamplesVectorGraphicShowsInTheScreenshot) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    struct Spot {
        const char* what;
        double x, y;  // in the graphic's own 400 x 300 pixels
        uint8_t r, g, b;
    };
    const Spot spots[] = {{"sky", 50, 50, 0x5D, 0xA9, 0xE9},
                          {"sun", 300, 90, 0xFF, 0xC9, 0x3C},
                          {"hill", 200, 285, 0x3B, 0xA5, 0x5C},
                          {"sky right of the sun", 385, 90, 0x5D, 0xA9, 0xE9}};
    for (const int32_t width : {1280, 640}) {
        SCOPED_TRACE(width);
        const std::string shot = folder.File("swf-" + std::to_string(width) + ".png");
        ASSERT_EQ(RunProgram(folder, "--screenshot \"" + shot + "\" --size " + std::to_string(width) + "x" +
                                         std::to_string(width * 9 / 16) + " \"" + sample + "\""),
                  0);
        const image::ImageDataPtr picture = image::LoadImage(Path(Root::None, shot), image::ImageAllocPadding::Exact);
        ASSERT_TRUE(picture);
        // The welcome frame (800 x 450) fills the view; the graphic stands 160 x 120 about (0, 150).
        const double unit = width / 800.0;
        for (const Spot& spot : spots) {
            const auto x = static_cast<int32_t>(width / 2.0 + (spot.x * 0.4 - 80.0) * unit);
            const auto y = static_cast<int32_t>(width * 9 / 32.0 + (90.0 + spot.y * 0.4) * unit);
            const auto* p = reinterpret_cast<const uint8_t*>(picture->PixelAt(x, y));
            EXPECT_NEAR(p[0], spot.r, 12) << spot.what << " at " << x << ", " << y;
            EXPECT_NEAR(p[1], spot.g, 12) << spot.what << " at " << x << ", " << y;
            EXPECT_NEAR(p[2], spot.b, 12) << spot.what << " at " << x << ", " << y;
        }
    }
    // 128 x 96 pixels on screen at 640 x 360, under the 256 x 192 picture: the picture was made.
    std::vector<std::string> pictures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("cache"))) {
        if (entry.path().filename() == "impostor-v16.png") pictures.push_back(entry.path());
    }
    ASSERT_EQ(pictures.size(), 1u);
    const image::ImageDataPtr impostor = image::LoadImage(Path(Root::None, pictures[0]), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(impostor);
    EXPECT_EQ(impostor->width, 256);
    EXPECT_EQ(impostor->height, 192);
    EXPECT_EQ(ReadLog(folder).find("ERROR"), std::string::npos) << ReadLog(folder);
}

// A SWF of one 400 x 300 pixel rectangle filled with a `side` x `side` lossless bitmap of noise
// (stored, not deflated: quick to write here, slow for the loader to turn into a PNG).
std::vector<uint8_t> NoiseBitmapSwf(int32_t side) {
    std::vector<uint8_t> out;
    auto u8 = [&](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
    auto u16 = [&](uint32_t v) { u8(v & 0xFF), u8(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    struct Bits {
        std::vector<uint8_t> bytes;
        uint32_t acc = 0, count = 0;
        void Put(int64_t value, int32_t n) {
            for (int32_t i = n - 1; i >= 0; --i) {
                acc = (acc << 1) | static_cast<uint32_t>((value >> i) & 1);
                if (++count == 8) bytes.push_back(static_cast<uint8_t>(acc)), acc = 0, count = 0;
            }
        }
        std::vector<uint8_t> Take() {
            if (count != 0) bytes.push_back(static_cast<uint8_t>(acc << (8 - count)));
            acc = count = 0;
            return std::move(bytes);
        }
    };
    auto stage = [] {
        Bits b;
        b.Put(16, 5);
        for (const int64_t v : {0, 8000, 0, 6000}) b.Put(v, 16);
        return b.Take();
    };
    auto tag = [&](std::vector<uint8_t>& into, uint32_t code, const std::vector<uint8_t>& body) {
        const uint32_t head = (code << 6) | 0x3F;
        into.push_back(static_cast<uint8_t>(head & 0xFF));
        into.push_back(static_cast<uint8_t>(head >> 8));
        for (int32_t i = 0; i < 4; ++i) into.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
        into.insert(into.end(), body.begin(), body.end());
    };
    // DEFINEBITSLOSSLESS2-free: DEFINEBITSLOSSLESS format 5 (ARGB), its zlib stream in stored blocks.
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = (i % 4 == 0) ? 255 : static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> bitmap{1, 0, 5, static_cast<uint8_t>(side & 0xFF), static_cast<uint8_t>(side >> 8),
                                static_cast<uint8_t>(side & 0xFF), static_cast<uint8_t>(side >> 8), 0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (size_t at = 0; at < pixels.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, pixels.size() - at);
        bitmap.push_back(at + n == pixels.size() ? 1 : 0);
        for (const uint32_t v : {static_cast<uint32_t>(n), static_cast<uint32_t>(~n & 0xFFFF)}) {
            bitmap.push_back(static_cast<uint8_t>(v & 0xFF));
            bitmap.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        for (size_t i = at; i < at + n; ++i) a = (a + pixels[i]) % 65521, b = (b + a) % 65521;
        bitmap.insert(bitmap.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
                      pixels.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    for (const uint32_t v : {b >> 8, b & 0xFF, a >> 8, a & 0xFF}) bitmap.push_back(static_cast<uint8_t>(v));
    // DEFINESHAPE 2: the stage rectangle with a clipped bitmap fill of bitmap 1 stretched over it.
    std::vector<uint8_t> shape{2, 0};
    const std::vector<uint8_t> bounds = stage();
    shape.insert(shape.end(), bounds.begin(), bounds.end());
    shape.insert(shape.end(), {1, 0x41, 1, 0});
    Bits matrix;
    const auto scale = static_cast<int64_t>(std::llround(8000.0 / side * 65536.0));
    matrix.Put(1, 1), matrix.Put(22, 5), matrix.Put(scale, 22), matrix.Put(scale, 22);
    matrix.Put(0, 1), matrix.Put(0, 5);
    const std::vector<uint8_t> m = matrix.Take();
    shape.insert(shape.end(), m.begin(), m.end());
    shape.push_back(0);  // no line styles
    Bits records;
    records.Put(1, 4), records.Put(0, 4);
    records.Put(0, 1), records.Put(0, 1), records.Put(0, 1), records.Put(1, 1), records.Put(0, 1), records.Put(1, 1);
    records.Put(15, 5), records.Put(0, 15), records.Put(0, 15), records.Put(1, 1);
    for (const auto& [dx, dy] : {std::pair{8000, 0}, std::pair{0, 6000}, std::pair{-8000, 0}, std::pair{0, -6000}}) {
        records.Put(1, 1), records.Put(1, 1), records.Put(13, 4), records.Put(0, 1);
        records.Put(dx == 0 ? 1 : 0, 1), records.Put(dx != 0 ? dx : dy, 15);
    }
    records.Put(0, 6);
    const std::vector<uint8_t> r = records.Take();
    shape.insert(shape.end(), r.begin(), r.end());
    std::vector<uint8_t> body = stage();
    body.insert(body.end(), {0, 24, 1, 0});
    tag(body, 9, {255, 255, 255});
    tag(body, 20, bitmap);
    tag(body, 2, shape);
    tag(body, 26, {0x06, 1, 0, 2, 0, 0});  // the shape at depth 1
    tag(body, 1, {});
    tag(body, 0, {});
    out = {'F', 'W', 'S', 8};
    u32(static_cast<uint32_t>(8 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A screenshot waits for every visible object: the sample's graphic, here a large bitmap its loader
// takes long to convert, is waited for until the time-out, and the failure names it.
TEST(HostProgramTest, AScreenshotThatTimesOutWaitingForTheGraphicFailsNamingIt) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    const std::vector<uint8_t> swf = NoiseBitmapSwf(4096);
    std::ofstream(sample + "/swfs/hill.swf-ff04bab3d8901cc8.swf", std::ios::binary)
        .write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
    EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("shot.png") + "\" --size 320x180 --timeout 2 \"" +
                                     sample + "\""),
              1);
    const std::string log = ReadLog(folder);
    // On a busy machine the texts may still be loading too; the line must name the graphic among them.
    const size_t waited = log.find("timed out waiting for ");
    ASSERT_NE(waited, std::string::npos) << log;
    const std::string waitedLine = log.substr(waited, log.find('\n', waited) - waited);
    EXPECT_NE(waitedLine.find("[SwfGraphics id:drawing] (loading)"), std::string::npos) << log;
    EXPECT_NE(log.find("the screenshot was not written: 2 s time-out reached before the presentation was complete"),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(folder.File("shot.png")));
}

// The first screenshot on a fresh cache waits for a large bitmap fill's picture (which the loader
// first converts and writes to the cache): the graphic shows the bitmap's noise, not a placeholder.
TEST(HostProgramTest, TheFirstScreenshotOnAFreshCacheShowsALargeBitmapFill) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    const std::vector<uint8_t> swf = NoiseBitmapSwf(4096);
    std::ofstream(sample + "/swfs/hill.swf-ff04bab3d8901cc8.swf", std::ios::binary)
        .write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
    const std::string shot = folder.File("shot.png");
    ASSERT_EQ(RunProgram(folder, "--screenshot \"" + shot + "\" --size 1280x720 --timeout 100 \"" + sample + "\""), 0)
        << ReadLog(folder);
    const image::ImageDataPtr picture = image::LoadImage(Path(Root::None, shot), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);
    // The graphic stands 256 x 192 pixels at (512, 504); its inside, a few pixels in from the edges.
    std::set<uint32_t> colours;
    for (int32_t y = 512; y < 688; ++y) {
        for (int32_t x = 520; x < 760; ++x) colours.insert(*picture->PixelAt(x, y));
    }
    EXPECT_GT(colours.size(), 500u) << "the graphic shows " << colours.size() << " colours, not the bitmap's noise";
    EXPECT_EQ(ReadLog(folder).find("ERROR"), std::string::npos) << ReadLog(folder);
}

// --info names the media the document asks for and the bundle lacks, with where it was looked for.
TEST(HostProgramTest, InfoListsTheMediaTheBundleLacks) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    ASSERT_EQ(RunProgram(folder, "--info \"" + sample + "\""), 0);
    EXPECT_NE(ReadLog(folder).find("media missing from the bundle: none"), std::string::npos) << ReadLog(folder);

    std::filesystem::remove(sample + "/swfs/hill.swf-ff04bab3d8901cc8.swf");
    test::TempFolder second;
    ASSERT_EQ(RunProgram(second, "--info \"" + sample + "\""), 0);
    const std::string log = ReadLog(second);
    EXPECT_NE(log.find("media missing from the bundle (1):"), std::string::npos) << log;
    EXPECT_NE(log.find("hill.swf-ff04bab3d8901cc8.swf"), std::string::npos) << log;
}

// --info counts the videos, those of the video services (which have no file) too.
TEST(HostProgramTest, InfoCountsTheVideos) {
    test::TempFolder folder;
    ASSERT_TRUE(WriteVideoBundle(folder.File("bundle"), false, true));
    const TerminalRun run = RunViewerAtTerminal(folder, "--info \"" + folder.File("bundle") + "\"");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(", 1 videos\n"), std::string::npos) << run.out;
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

// The cache is the user's, with the viewer's folder in it once; nothing is written beside the program
// (a one-shot picture makes no media registry at all).
TEST(HostProgramTest, TheProgramWritesOnlyIntoTheUsersFolders) {
    test::TempFolder folder;
    const std::filesystem::path beside = std::filesystem::path(TALVO_VIEWER_PROGRAM).parent_path();
    const std::filesystem::path programRegistry = beside / "contents.portable" / "mediaAssets" / "assetRegistry.db";
    const bool registryBefore = std::filesystem::exists(programRegistry);
    ASSERT_EQ(RunProgram(folder, "--screenshot shot.png --size 64x36"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("cache/talvo-viewer")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("cache/talvo-viewer/talvo-viewer")));
    EXPECT_EQ(std::filesystem::exists(programRegistry), registryBefore);
    EXPECT_FALSE(std::filesystem::exists(folder.File("data/talvo-viewer/sample/mediaAssets/assetRegistry.db")));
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

// The terminal carries what was asked for and nothing else: a picture's run leaves it empty, --info
// prints its report alone, and a failure is one line on standard error. The run's lines are in its log.
TEST(HostProgramTest, TheTerminalHoldsOnlyWhatWasAskedFor) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    const std::string broken = TALVO_SOURCE_DIR "/host/tests/data/broken-bundle";
    const std::string logPath = folder.File("data/talvo-viewer/logs/diagnostics.log");
    for (const std::string& arguments :
         {"--screenshot \"" + folder.File("shot.png") + "\" --size 64x36 \"" + sample + "\"",
          "--thumbnail \"" + folder.File("thumb.png") + "\" --position 1,0 --size 64x36 \"" + sample + "\""}) {
        const TerminalRun run = RunViewerAtTerminal(folder, arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_EQ(run.err, "") << arguments;
    }
    EXPECT_NE(ReadProgramLog(folder).find("[INFO, talvo_log:default, "), std::string::npos) << ReadProgramLog(folder);

    const TerminalRun info = RunViewerAtTerminal(folder, "--info \"" + sample + "\"");
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.out.rfind("title: ", 0), 0u) << info.out;
    EXPECT_EQ(info.out.find('\t'), std::string::npos) << "a log line in the report:\n" << info.out;
    EXPECT_EQ(info.err, "");
    EXPECT_NE(ReadProgramLog(folder).find("talvo-viewer: font face"), std::string::npos) << ReadProgramLog(folder);

    struct Failure {
        std::string arguments;
        int code;
        std::string says;
    };
    for (const Failure& f : {
             Failure{"--screenshot \"" + folder.File("a.png") + "\" --size 32x32 \"" + broken + "\"", 1, logPath},
             Failure{"--info \"" + broken + "\"", 1, logPath},
             Failure{"--thumbnail \"" + folder.File("c.png") + "\" --position 99,0 --size 32x32 \"" + sample + "\"", 1,
                     "no position 99,0"},
             Failure{"--screenshot \"" + folder.Path() + "\" --size 32x32 \"" + sample + "\"", 1, folder.Path()},
             Failure{"--screenshot \"" + folder.File("d.png") + "\" --size 16385x9 \"" + sample + "\"", 2,
                     "each from 1 to 16384"},
         }) {
        const TerminalRun run = RunViewerAtTerminal(folder, f.arguments);
        EXPECT_EQ(run.exitCode, f.code) << f.arguments;
        EXPECT_EQ(run.out, "") << f.arguments;
        EXPECT_EQ(run.err.rfind("talvo-viewer: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line:\n" << run.err;
        EXPECT_NE(run.err.find(f.says), std::string::npos) << run.err;
    }
}

// A picture that declares far more pixels than it holds (a few hundred bytes of JPEG claiming
// 65500 x 65500, a PNG just over the pixel cap) fails at its header: the screenshot is written
// with the picture missing, and the program ends promptly instead of building tiles for minutes
// and then waiting at shutdown for the job that builds them.
TEST(HostProgramTest, APictureDeclaringAHugeSizeFailsAndTheProgramEndsPromptly) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string file;  // the sample's picture it takes the place of
    };
    for (const Case& c : {Case{"jpeg", image::test::JpegDeclaringSize(65500, 65500), "landscape.jpg-0854e6ecccb93219.jpg"},
                          Case{"png", image::test::PngDeclaringSize(16385, 16384), "clouds.png-7e71270d1c4854f3.png"}}) {
        test::TempFolder folder;
        const std::string bundle = CopyOfSample(folder);
        const std::string picture = bundle + "/images/" + c.file;
        ASSERT_TRUE(std::filesystem::exists(picture));
        std::ofstream(picture, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("shot.png") + "\" --size 160x90 --timeout 60 \"" +
                                         bundle + "\""),
                  0)
            << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45)) << c.name;
        const std::string log = ReadLog(folder);
        EXPECT_NE(log.find("larger than 268435456 pixels"), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find("leaving them"), std::string::npos) << c.name << "\n" << log;
        EXPECT_TRUE(std::filesystem::exists(folder.File("shot.png"))) << c.name;
    }
}

// A tile cache that cannot be written (here its folder is a file; a full disk does the same)
// leaves a large picture without its tiles: it shows from its small levels in memory, said once
// in the log, and the screenshot is written instead of waiting for tiles that never come.
TEST(HostProgramTest, APictureShowsFromMemoryWhenTheTileCacheCannotBeWritten) {
    test::TempFolder folder;
    const std::string bundle = CopyOfSample(folder);
    image::ImageDataPtr large = image::ImageDataPtr::Create(1600, 1200, 3, image::ImageAllocPadding::Exact);
    ASSERT_TRUE(large);
    for (int32_t y = 0; y < 1200; ++y) {
        for (int32_t x = 0; x < 1600; ++x) *large->PixelAt(x, y) = x < 800 ? 0xFF2040C0u : 0xFF30C050u;
    }
    ASSERT_TRUE(image::WriteImage(*large, Path(Root::None, bundle + "/images/landscape.jpg-0854e6ecccb93219.jpg"),
                                  image::ImageFileFormat::JPEG, 0));
    // Drawn large, so that the view wants its tiled levels, not only its small ones.
    std::ifstream in(bundle + "/talvo.xml");
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string size = "<height><double value=\"2048\"/></height>\n        <width><double value=\"3072\"/></width>";
    const size_t at = xml.find(size);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, size.size(),
                "<height><double value=\"6000\"/></height>\n        <width><double value=\"8000\"/></width>");
    std::ofstream(bundle + "/talvo.xml", std::ios::trunc) << xml;
    // The cache root itself is a file: nothing can be made under it.
    std::ofstream(folder.File("cache")) << "not a folder";
    EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("shot.png") + "\" --size 640x360 --timeout 40 \"" +
                                     bundle + "\""),
              0);
    const std::string log = ReadLog(folder);
    const std::string notice = "the tile cache cannot be written";
    const size_t first = log.find(notice);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(notice, first + 1), std::string::npos) << log;
    const image::ImageDataPtr shot =
        image::LoadImage(Path(Root::None, folder.File("shot.png")), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(shot);
    EXPECT_GT(CountColours(*shot), 1u);
}
// The settings file in the data folder configures the engine and the viewer as well.
TEST(HostProgramTest, TheSettingsFileIsTheEnginesConfiguration) {
    test::TempFolder folder;
    const std::string sample = CopyOfSample(folder);
    std::filesystem::create_directories(folder.File("data/talvo-viewer"));
    std::ofstream(folder.File("data/talvo-viewer/talvo-viewer.json")) << R"({ "core.engine.job_system.number_of_workers": 2 })";
    EXPECT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("shot.png") + "\" --size 64x36 \"" + sample + "\""), 0);
    EXPECT_NE(ReadLog(folder).find("initializing 2 workers"), std::string::npos) << ReadLog(folder);
}

// A topic presentation that starts zoomed to a video file, with on-canvas playback switched on in the
// settings file: the video plays from the start, and the screenshot waits for its frames rather than
// taking the black poster shown until the player has opened the clip.
TEST(HostProgramTest, TheScreenshotOfAPresentationStartingOnAVideoShowsItsFrames) {
    if (!HasFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is missing";
    test::TempFolder folder;
    ASSERT_TRUE(WriteVideoBundle(folder.File("bundle"), true));
    std::filesystem::create_directories(folder.File("data/talvo-viewer"));
    std::ofstream(folder.File("data/talvo-viewer/talvo-viewer.json")) << R"({ "viewer.view.video.on_canvas_playback": true })";
    ASSERT_EQ(RunProgram(folder, "--screenshot \"" + folder.File("shot.png") + "\" --size 320x180 \"" +
                                     folder.File("bundle") + "\""),
              0)
        << ReadLog(folder);
    const image::ImageDataPtr shot =
        image::LoadImage(Path(Root::None, folder.File("shot.png")), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(shot);
    // The 16:9 video fills the 16:9 view.
    for (const auto& [x, y] : {std::pair{160, 90}, std::pair{40, 30}, std::pair{280, 150}}) {
        const auto* p = reinterpret_cast<const uint8_t*>(shot->PixelAt(x, y));
        EXPECT_NEAR(p[0], kClipRed, 12) << x << ", " << y;
        EXPECT_NEAR(p[1], kClipGreen, 12) << x << ", " << y;
        EXPECT_NEAR(p[2], kClipBlue, 12) << x << ", " << y;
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
                         std::string(), environment),
              0);
    EXPECT_TRUE(NamesIn(runtime).empty()) << ReadLog(folder);
    // Said in the log, not on the terminal.
    EXPECT_EQ(ReadText(folder.File("log.txt")).find("RemoveStaleTempFolders"), std::string::npos) << ReadLog(folder);
    EXPECT_NE(ReadProgramLog(folder).find("RemoveStaleTempFolders: removed " + runtime), std::string::npos)
        << ReadProgramLog(folder);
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
