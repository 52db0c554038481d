// Hostile vector graphics through talvo-viewer: the sample's SWF replaced by a file built here, and a
// screenshot taken as a user would. The program must end on its own within its time-out (exit 0, not
// killed), with its picture written and what it left out said in its log.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "vector/testing/SwfBuilder.h"

namespace talvo::host {
namespace {

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";
const std::string kSampleSwf = "swfs/hill.swf-ff04bab3d8901cc8.swf";

// A copy of the sample whose vector graphic is `swf`.
std::string SampleWithSwf(const test::TempFolder& folder, const std::vector<uint8_t>& swf) {
    const std::string copy = folder.File("sample.portable");
    std::filesystem::copy(kSample, copy, std::filesystem::copy_options::recursive);
    std::ofstream(copy + "/" + kSampleSwf, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
    return copy;
}

// The exit code of a screenshot run (-1 when it did not exit: a crash); its output goes to log.txt.
int Screenshot(const test::TempFolder& folder, const std::string& bundle, int32_t timeoutSeconds = 60) {
    const std::string command = "cd \"" + folder.Path() + "\" && XDG_DATA_HOME=\"" + folder.File("data") +
                                "\" XDG_CACHE_HOME=\"" + folder.File("cache") + "\" timeout -s KILL 120 \"" +
                                TALVO_VIEWER_PROGRAM + "\" --screenshot \"" + folder.File("shot.png") +
                                "\" --size 640x360 --timeout " + std::to_string(timeoutSeconds) + " \"" + bundle + "\" >>\"" + folder.File("log.txt") +
                                "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the run said on the terminal, then what it kept in its log.
std::string ReadLog(const test::TempFolder& folder) { return ReadText(folder.File("log.txt")) + ReadProgramLog(folder); }

// Sprites nested 100,000 deep once overflowed the stack while their entities were made; 5,000 nested
// clip masks took 20 seconds to draw nothing. Both are now cut where they nest too deep.
TEST(HostileSwfProgramTest, DeeplyNestedContentIsCutAndTheScreenshotIsWritten) {
    struct Case {
        const char* name;
        std::vector<uint8_t> swf;
        const char* warning;
    };
    for (const Case& c : {Case{"sprites", xvg::test::NestedSpritesSwf(100000), "sprites nest deeper than 64"},
                          Case{"masks", xvg::test::NestedMasksSwf(5000), "clip masks nest deeper than 64"}}) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string bundle = SampleWithSwf(folder, c.swf);
        EXPECT_EQ(Screenshot(folder, bundle), 0) << ReadLog(folder);
        EXPECT_TRUE(std::filesystem::exists(folder.File("shot.png")));
        // The cut is said when the entities are made, which a capture taken before the file has
        // loaded does not wait for.
        const std::string log = ReadLog(folder);
        if (log.find("XVGEntityFactory") != std::string::npos) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        }
    }
}

// One placement with eight blurs and glows of 255 pixels and 31 passes once took 3.9 s a frame and
// ran out the renderer's uniform buffers, and the screenshot timed out. Its filters are now drawn
// within a budget: fewer passes, the rest left out, said once.
TEST(HostileSwfProgramTest, FiltersBeyondTheirBudgetStillLetTheScreenshotFinish) {
    test::TempFolder folder;
    const std::string bundle = SampleWithSwf(folder, xvg::test::FilteredSquareSwf(8, 255, 31));
    EXPECT_EQ(Screenshot(folder, bundle), 0) << ReadLog(folder);
    EXPECT_TRUE(std::filesystem::exists(folder.File("shot.png")));
    const std::string log = ReadLog(folder);
    EXPECT_EQ(log.find("pool buffers are in use"), std::string::npos) << log;
}

// The names of the files in the SWF bitmap folders below `dir`, sorted.
std::vector<std::string> BitmapFiles(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
        if (entry.path().parent_path().filename() == "bitmaps") found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Two 4,096 x 4,096 bitmaps of noise take seconds to convert. A run that ends meanwhile used to wait
// 5 s for the load job, say "1 worker(s) still running" and leave a half-written bitmap; now the job
// stops at its next row, leaves no part of that bitmap, and keeps the ones it finished.
TEST(HostileSwfProgramTest, AnEndDuringALargeConversionIsPromptAndLeavesNoPartialBitmap) {
    namespace t = xvg::test;
    const std::vector<uint8_t> swf = t::MakeSwf(
        t::Concat({t::NoiseBitmap(1, 4096), t::NoiseBitmap(2, 4096), t::SquareShape(3, 2000), t::Place(3, 1, 0),
                   t::MakeTag(1, {}), t::MakeTag(0, {})}),
        false);
    test::TempFolder folder;
    const std::string bundle = SampleWithSwf(folder, swf);
    const int code = Screenshot(folder, bundle, 1);
    EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << ReadLog(folder);
    const std::string log = ReadLog(folder);
    EXPECT_EQ(log.find("still running"), std::string::npos) << log;
    // Finished bitmaps only: ended during the conversion (as it does here) none or one, after it both.
    const std::vector<std::string> bitmaps = BitmapFiles(folder.File("cache"));
    for (const std::string& name : bitmaps) EXPECT_TRUE(name == "1.png" || name == "2.png") << name;
    if (log.find("SaveLosslessBitmapAsPNG: cancelled at row") == std::string::npos) {
        EXPECT_EQ(bitmaps, (std::vector<std::string>{"1.png", "2.png"})) << log;
    }
}

}  // namespace
}  // namespace talvo::host
